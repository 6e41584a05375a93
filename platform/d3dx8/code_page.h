#pragma once
// Single-byte text of a LOGFONT character set, as Unicode code points for the glyph lookup.
#include <cstdint>

namespace lf::d3dx {

constexpr std::uint8_t easternEuropeCharSet = 238; // EASTEUROPE_CHARSET: Windows-1250 text

// Character set 238 reads bytes as Windows-1250; every other set as Windows-1252, the code
// page of ANSI_CHARSET and DEFAULT_CHARSET on the machines the content was made for.
char32_t toUnicode(std::uint8_t byte, std::uint8_t charSet);

} // namespace lf::d3dx
