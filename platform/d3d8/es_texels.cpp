/*
 * Converts between Direct3D texel layouts and 8-bit RGBA quads for ES uploads and read-backs.
 * widenTexels reads 32-bit formats in BGRA byte order and packed formats as little-endian 16-bit
 * words, writing R, G, B, A per texel; narrowTexels writes the same layouts back from RGBA. Both
 * sides share one rounding rule for packed channels and one byte order for words, so a 5-bit 16
 * widens to 132 and narrows back to 16. A format neither switch knows leaves the widened texels
 * zero and writes nothing when narrowing.
 */
#include "platform/d3d8/es_texels.h"

#include <cstdint>

namespace d3d8 {
namespace {

// A channel of `bits` bits to 8 bits and back, rounded to the nearest as GL converts them.
BYTE widen(unsigned value, unsigned bits)
{
    // max is the channel's top value, 31 for 5 bits; adding half of it rounds to nearest:
    // widen(16, 5) = (4080 + 15) / 31 = 132.
    const unsigned max = (1u << bits) - 1;
    return BYTE((value * 255 + max / 2) / max);
}

unsigned narrow(BYTE value, unsigned bits)
{
    const unsigned max = (1u << bits) - 1;
    // Adding 127 rounds to nearest: narrow(132, 5) = (4092 + 127) / 255 = 16.
    return (unsigned(value) * max + 127) / 255;
}

// Byte 0 is the low byte, whatever the host's byte order.
std::uint16_t word(const BYTE* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

void putWord(BYTE* p, unsigned w)
{
    p[0] = BYTE(w & 0xFF);
    p[1] = BYTE(w >> 8);
}

}  // namespace

bool esWidens(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8: return true;
    default: return false;
    }
}

bool esReadsBack(D3DFORMAT format) { return esWidens(format) && format != D3DFMT_V8U8; }

std::vector<BYTE> widenTexels(D3DFORMAT format, const BYTE* data, std::size_t texels)
{
    // Zero-filled, so texels of a format the switch does not handle stay transparent black.
    std::vector<BYTE> rgba(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
        BYTE* o = &rgba[i * 4];
        auto set = [o](unsigned r, unsigned g, unsigned b, unsigned a) {
            o[0] = BYTE(r);
            o[1] = BYTE(g);
            o[2] = BYTE(b);
            o[3] = BYTE(a);
        };
        switch (format) {
        // In memory the 32-bit formats are blue, green, red, alpha, so bytes 2 and 0 swap places.
        case D3DFMT_A8R8G8B8: set(data[i * 4 + 2], data[i * 4 + 1], data[i * 4], data[i * 4 + 3]); break;
        case D3DFMT_X8R8G8B8: set(data[i * 4 + 2], data[i * 4 + 1], data[i * 4], 255); break;
        case D3DFMT_R5G6B5: {
            const unsigned w = word(data + i * 2);
            set(widen(w >> 11, 5), widen((w >> 5) & 63, 6), widen(w & 31, 5), 255);
            break;
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            const unsigned w = word(data + i * 2);
            // Bit 15 is A1R5G5B5's alpha; X1R5G5B5 is opaque whatever that bit holds.
            const bool opaque = format == D3DFMT_X1R5G5B5 || (w & 0x8000);
            set(widen((w >> 10) & 31, 5), widen((w >> 5) & 31, 5), widen(w & 31, 5),
                opaque ? 255 : 0);
            break;
        }
        case D3DFMT_A4R4G4B4: {
            const unsigned w = word(data + i * 2);
            set(widen((w >> 8) & 15, 4), widen((w >> 4) & 15, 4), widen(w & 15, 4),
                widen(w >> 12, 4));
            break;
        }
        case D3DFMT_L8: set(data[i], data[i], data[i], 255); break;
        case D3DFMT_A8: set(0, 0, 0, data[i]); break;
        case D3DFMT_A8L8: set(data[i * 2], data[i * 2], data[i * 2], data[i * 2 + 1]); break;
        // 127 read as a signed normalized byte is 1.0, giving the (du, dv, 1, 1) the header
        // describes.
        case D3DFMT_V8U8: set(data[i * 2], data[i * 2 + 1], 127, 127); break;
        default: break;
        }
    }
    return rgba;
}

void narrowTexels(D3DFORMAT format, const BYTE* rgba, std::size_t texels, BYTE* out)
{
    for (std::size_t i = 0; i < texels; ++i) {
        const BYTE* c = rgba + i * 4;
        switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            out[i * 4] = c[2];
            out[i * 4 + 1] = c[1];
            out[i * 4 + 2] = c[0];
            out[i * 4 + 3] = c[3];  // X8: the stored byte, as the desktop reads it back
            break;
        case D3DFMT_R5G6B5:
            putWord(out + i * 2, narrow(c[0], 5) << 11 | narrow(c[1], 6) << 5 | narrow(c[2], 5));
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // Alpha 128 and above sets the alpha bit, so 127 narrows to transparent.
            const unsigned alpha = format == D3DFMT_X1R5G5B5 || c[3] >= 128 ? 0x8000 : 0;
            putWord(out + i * 2,
                    alpha | narrow(c[0], 5) << 10 | narrow(c[1], 5) << 5 | narrow(c[2], 5));
            break;
        }
        case D3DFMT_A4R4G4B4:
            putWord(out + i * 2, narrow(c[3], 4) << 12 | narrow(c[0], 4) << 8 |
                                     narrow(c[1], 4) << 4 | narrow(c[2], 4));
            break;
        // L8 keeps the red channel only; green and blue are dropped.
        case D3DFMT_L8: out[i] = c[0]; break;
        case D3DFMT_A8: out[i] = c[3]; break;
        case D3DFMT_A8L8:
            out[i * 2] = c[0];
            out[i * 2 + 1] = c[3];
            break;
        case D3DFMT_V8U8:
            out[i * 2] = c[0];
            out[i * 2 + 1] = c[1];
            break;
        default: break;
        }
    }
}

}  // namespace d3d8
