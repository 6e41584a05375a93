#pragma once
// PropertySet: the length-prefixed key/value text of every description file. A value type:
// loaders parse the fetched bytes, read what they need and drop it. Parsing never fails; a
// malformed text yields the entries that could be read before the first one that would run
// past the end. Raw numbers are stored as upper-case hexadecimal of their memory bytes, and
// child records as the text of a further PropertySet under the keys "0", "1", "2", ...
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class PropertySet {
public:
    PropertySet() = default;
    explicit PropertySet(std::string_view text);
    // The bytes of a fetched description file; they need not end with a zero byte.
    PropertySet(const void* data, std::size_t size);

    // Every entry as "<key length> <key> <value length> <value>\r\n", in key order.
    std::string write() const;

    // Insert or replace; key and value are cut at their first zero byte.
    void set(std::string_view key, std::string_view value);
    // The value, or a shared empty string when the key is absent.
    const std::string& get(std::string_view key) const;
    bool has(std::string_view key) const;
    // Every key in key order; the list is cleared first.
    void keys(std::vector<std::string>& out) const;

    // Stores n bytes as 2n characters "%02X".
    void setBytes(std::string_view key, const void* data, std::size_t n);
    // Fills n bytes from the value; they stay all zero when the key is absent or its value is
    // not exactly 2n characters long.
    void getBytes(std::string_view key, void* out, std::size_t n) const;

    // The text of the i-th child record (the value under "%i" of i); empty when absent.
    const std::string& child(int i) const;

private:
    void parse(const char* text, std::size_t size);

    // std::string compares as unsigned bytes, which is the key order of the format.
    std::map<std::string, std::string, std::less<>> entries_;
};
