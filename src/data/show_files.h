#pragma once
// Where the loaders take the show's files from: one operation, `fetch`, that hands over the
// bytes of a named file. The player's source is the `DataArchive` unpacked from its own
// executable; the preview tool serves a content folder instead. Names are looked up as the
// archive stores them: lower case (A to Z only), folders separated by backslashes.
#include <cstdint>
#include <string>
#include <vector>

class ShowFiles {
public:
    virtual ~ShowFiles() = default;

    // Moves the bytes of `name` (lower-cased before the lookup) into `bytes`. False, with
    // `bytes` empty, when the source has no such file. A source that builds files on demand
    // raises a text failure (a standard string) naming the file and the problem.
    virtual bool fetch(std::string name, std::vector<std::uint8_t>& bytes) = 0;
};

// The name as fetch looks it up: A to Z lower-cased, every other byte as it stands.
inline std::string fetchName(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}
