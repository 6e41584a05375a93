/*
 * Parses and writes the length-prefixed key/value text. A bounds-checked Cursor steps through the
 * bytes, and parse reads a key length, key, value length and value in turn, storing each pair
 * through set, the same path callers use. Entries sit in an ordered map, so write emits them in
 * key order and get, has and keys read the map directly. setBytes and getBytes turn raw bytes into
 * upper-case hexadecimal values and back, and child is a lookup under a decimal key.
 */
#include "data/property_set.h"

#include <cstdint>
#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view cutAtZero(std::string_view text)
{
    // When there is no zero byte, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // -1 marks a non-hexadecimal character, which getBytes tests for.
    return -1;
}

// Walks the text without ever reading at or past its end.
class Cursor {
public:
    Cursor(const char* text, std::size_t size) : text_(text), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    std::size_t remaining() const { return size_ - pos_; }

    void skipSpace()
    {
        while (pos_ < size_ && isSpace(text_[pos_])) {
            ++pos_;
        }
    }

    // An optionally signed decimal number (0 without digits), then the rest of its token and
    // the whitespace after it. Magnitudes beyond the text's size are clamped: they end the
    // parse either way.
    std::int64_t readLength()
    {
        bool negative = false;
        if (pos_ < size_ && (text_[pos_] == '-' || text_[pos_] == '+')) {
            negative = text_[pos_] == '-';
            ++pos_;
        }
        // Clamping to size + 1 stops long digit runs from overflowing while still exceeding
        // remaining(), so parse rejects the length; e.g. with a 10-byte text, "99999" reads as 11.
        const auto limit = static_cast<std::int64_t>(size_) + 1;
        std::int64_t value = 0;
        while (pos_ < size_ && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            if (value > limit) {
                value = limit;
            }
            ++pos_;
        }
        // Anything after the digits up to the next whitespace is skipped, so "12abc" reads as 12.
        while (pos_ < size_ && !isSpace(text_[pos_])) {
            ++pos_;
        }
        skipSpace();
        return negative ? -value : value;
    }

    // Callers check n against remaining() first; take does no bounds check of its own.
    std::string_view take(std::size_t n)
    {
        std::string_view bytes(text_ + pos_, n);
        pos_ += n;
        return bytes;
    }

private:
    const char* text_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

const std::string& emptyValue()
{
    static const std::string empty;
    return empty;
}

} // namespace

PropertySet::PropertySet(std::string_view text)
{
    parse(text.data(), text.size());
}

PropertySet::PropertySet(const void* data, std::size_t size)
{
    parse(static_cast<const char*>(data), size);
}

void PropertySet::parse(const char* text, std::size_t size)
{
    Cursor cursor(text, size);
    for (;;) {
        cursor.skipSpace();
        if (cursor.atEnd()) {
            return;
        }
        // A negative length is never written; the parse ends at it rather than reading.
        const std::int64_t keyLength = cursor.readLength();
        // A key length past the remaining text ends the parse, keeping only the entries already
        // set.
        if (keyLength < 0 || static_cast<std::uint64_t>(keyLength) > cursor.remaining()) {
            return;
        }
        const std::string_view key = cursor.take(static_cast<std::size_t>(keyLength));

        cursor.skipSpace();
        // A key at the very end of the text is stored with an empty value.
        const std::int64_t valueLength = cursor.atEnd() ? 0 : cursor.readLength();
        if (valueLength < 0 || static_cast<std::uint64_t>(valueLength) > cursor.remaining()) {
            return;
        }
        set(key, cursor.take(static_cast<std::size_t>(valueLength)));
        if (cursor.atEnd()) {
            return;
        }
    }
}

std::string PropertySet::write() const
{
    std::size_t total = 0;
    for (const auto& [key, value] : entries_) {
        // The reserve estimates 28 bytes per entry for the two decimal lengths, the three spaces
        // and the line end.
        total += key.size() + value.size() + 28;
    }
    std::string text;
    text.reserve(total);
    for (const auto& [key, value] : entries_) {
        text += std::to_string(key.size());
        text += ' ';
        text += key;
        text += ' ';
        text += std::to_string(value.size());
        text += ' ';
        text += value;
        // E.g. key "a" with value "xyz" is written as "1 a 3 xyz\r\n".
        text += "\r\n";
    }
    return text;
}

void PropertySet::set(std::string_view key, std::string_view value)
{
    const std::string_view storedKey = cutAtZero(key);
    const std::string_view storedValue = cutAtZero(value);
    // Written texts come in key order, so a parse mostly appends at the end.
    if (entries_.empty() || entries_.rbegin()->first < storedKey) {
        entries_.emplace_hint(entries_.end(), storedKey, storedValue);
        return;
    }
    // Otherwise a single search finds either the existing key or the insertion point, which then
    // serves as the hint.
    const auto at = entries_.lower_bound(storedKey);
    if (at != entries_.end() && at->first == storedKey) {
        // A duplicate key keeps its place and takes the newer value, so in a parsed text the last
        // occurrence wins.
        at->second.assign(storedValue);
        return;
    }
    entries_.emplace_hint(at, storedKey, storedValue);
}

const std::string& PropertySet::get(std::string_view key) const
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? emptyValue() : found->second;
}

bool PropertySet::has(std::string_view key) const
{
    return entries_.find(key) != entries_.end();
}

void PropertySet::keys(std::vector<std::string>& out) const
{
    out.clear();
    out.reserve(entries_.size());
    for (const auto& entry : entries_) {
        out.push_back(entry.first);
    }
}

void PropertySet::setBytes(std::string_view key, const void* data, std::size_t n)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The text starts as 2n '0' characters, and each byte fills one pair, high nibble first; e.g.
    // 0x3A becomes "3A".
    std::string text(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    set(key, text);
}

void PropertySet::getBytes(std::string_view key, void* out, std::size_t n) const
{
    auto* bytes = static_cast<unsigned char*>(out);
    if (n == 0) {
        return;
    }
    // Zeroing first means every early return leaves all n bytes zero.
    std::memset(bytes, 0, n);
    const std::string& value = get(key);
    if (value.size() != 2 * n) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Each pair reads as "%x" would: up to the first non-hexadecimal character, 0 without
        // a digit. Leading blanks or a sign count as non-hexadecimal here.
        const int high = hexDigit(value[2 * i]);
        if (high < 0) {
            // A pair whose first character is not hexadecimal leaves that byte 0.
            continue;
        }
        const int low = hexDigit(value[2 * i + 1]);
        // When only the first character is hexadecimal, that digit alone is the byte; e.g. "7z"
        // gives 7 and "7F" gives 127.
        bytes[i] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
    }
}

const std::string& PropertySet::child(int i) const
{
    // E.g. child(2) looks up the key "2".
    return get(std::to_string(i));
}
