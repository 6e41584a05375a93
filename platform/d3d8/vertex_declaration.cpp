/*
 * Parses a Direct3D 8 vertex shader declaration into a VertexDeclaration: register elements with
 * their stream and byte offset, per-stream vertex sizes, and constant loads. parseDeclaration
 * walks the tokens up to tokenLimit, dispatching on the top three bits of each. It fails with a
 * reason string on any malformed, unsupported or out-of-range token, or when no end token appears.
 * packStreams rewrites a parsed declaration so that all its elements sit back to back in stream 0.
 */
#include "platform/d3d8/vertex_declaration.h"

#include <cstring>

#include "platform/d3d8/d3d8_constants.h"

namespace d3d8::shader {
namespace {

constexpr DWORD kSkipBit = 0x10000000u;  // STREAMDATA: skip dwords instead of loading a register
constexpr int kConstantRegisters = 96;

// The reason is stored only when the caller passed somewhere to put it; the result is always an
// empty optional.
std::optional<VertexDeclaration> failed(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

}  // namespace

unsigned vertexDataSize(VertexDataType type)
{
    switch (type) {
    case VertexDataType::Float1: return 4;
    case VertexDataType::Float2: return 8;
    case VertexDataType::Float3: return 12;
    case VertexDataType::Float4: return 16;
    case VertexDataType::Short4: return 8;
    default: return 4;  // D3DCOLOR, UBYTE4, SHORT2
    }
}

std::optional<VertexDeclaration> parseDeclaration(const DWORD* tokens, std::size_t tokenLimit,
                                                  std::string* error)
{
    if (!tokens)
        return failed(error, "no declaration");
    VertexDeclaration declaration;
    // STREAMDATA tokens apply to the most recent STREAM token. Each stream keeps its own running
    // offset, which becomes its vertex size at the end token.
    int stream = -1;  // no STREAM token yet
    std::array<unsigned, kMaxDeclarationStreams> streamOffset{};
    std::size_t i = 0;
    while (i < tokenLimit) {
        const DWORD token = tokens[i++];
        const DWORD kind = token >> 29;
        switch (kind) {
        case D3DVSD_TOKEN_END:
            // Only the all-ones dword counts as an end token. tokenCount includes it, giving the
            // number of dwords the declaration spans.
            if (token != 0xFFFFFFFFu)
                return failed(error, "malformed end token");
            declaration.tokenCount = i;
            for (int n = 0; n < kMaxDeclarationStreams; ++n)
                declaration.streamSize[n] = std::uint16_t(streamOffset[n]);
            return declaration;
        case D3DVSD_TOKEN_NOP:
            if (token != 0)
                return failed(error, "malformed nop token");
            break;
        case D3DVSD_TOKEN_STREAM:
            if (token & 0x10000000u)
                return failed(error, "tessellator streams are not supported");
            // All 28 low bits are checked against kMaxDeclarationStreams before the low four bits
            // are taken as the stream index.
            if ((token & 0x0FFFFFFFu) >= kMaxDeclarationStreams)
                return failed(error, "stream number out of range");
            stream = int(token & 0xF);
            declaration.streamMask |= std::uint16_t(1u << stream);
            break;
        case D3DVSD_TOKEN_STREAMDATA: {
            if (stream < 0)
                return failed(error, "stream data before any stream token");
            // A skip token adds 4 bytes per skipped dword to the stream offset and loads no
            // register; a count of 3, for example, leaves a 12-byte gap before the next element.
            if (token & kSkipBit) {
                if (token & 0x0FF0FFFFu)
                    return failed(error, "malformed skip token");
                streamOffset[stream] += 4 * ((token >> 16) & 0xF);
                if (streamOffset[stream] > 0xFFFF)
                    return failed(error, "vertex larger than 65535 bytes");
                break;
            }
            // Each register must be below kInputRegisters and may be declared only once across all
            // streams, and the type may not exceed Short4.
            const DWORD reg = token & 0xFFFFu;
            const DWORD type = (token >> 16) & 0xFFFu;
            if (reg >= kInputRegisters)
                return failed(error, "input register out of range");
            if (type > DWORD(VertexDataType::Short4))
                return failed(error, "unknown vertex data type");
            if (declaration.inputMask & (1u << reg))
                return failed(error, "input register declared twice");
            declaration.inputMask |= std::uint16_t(1u << reg);
            VertexElement element;
            element.stream = std::uint8_t(stream);
            element.reg = std::uint8_t(reg);
            element.type = VertexDataType(type);
            element.offset = std::uint16_t(streamOffset[stream]);
            // Each element advances its stream by vertexDataSize. A Float3 at offset 0 followed by
            // a 4-byte type puts the second element at 12 and makes the stream 16 bytes.
            streamOffset[stream] += vertexDataSize(element.type);
            // The offset is checked after every addition, so the 16-bit offset and streamSize
            // fields never truncate.
            if (streamOffset[stream] > 0xFFFF)
                return failed(error, "vertex larger than 65535 bytes");
            declaration.elements.push_back(element);
            break;
        }
        case D3DVSD_TOKEN_CONSTMEM: {
            // The count field allows 1 to 15 registers, each followed by 4 dwords of values. first
            // + count must stay within 96, so first 94 with count 3 fails.
            const DWORD first = token & 0x7Fu;
            const DWORD count = (token >> 25) & 0xFu;
            if (token & 0x01FFFF80u)
                return failed(error, "malformed constant token");
            if (count == 0 || first + count > kConstantRegisters)
                return failed(error, "constants out of range");
            // The remaining tokens are counted before copying, so a declaration cut short inside
            // its constants fails instead of reading past tokenLimit.
            if (tokenLimit - i < std::size_t(count) * 4)
                return failed(error, "declaration ends inside its constants");
            ConstantLoad load;
            load.first = std::uint16_t(first);
            load.values.resize(count);
            std::memcpy(load.values.data(), tokens + i, std::size_t(count) * 16);
            i += std::size_t(count) * 4;
            declaration.constants.push_back(std::move(load));
            break;
        }
        case D3DVSD_TOKEN_EXT: {
            // Extension data is skipped, as a device without extensions does.
            const std::size_t count = (token >> 24) & 0xFu;
            if (tokenLimit - i < count)
                return failed(error, "declaration ends inside extension data");
            i += count;
            break;
        }
        case D3DVSD_TOKEN_TESSELLATOR:
            return failed(error, "tessellator tokens are not supported");
        default:
            return failed(error, "unknown declaration token");
        }
    }
    // Reaching tokenLimit without an end token fails, even when every token read so far was valid.
    return failed(error, "declaration has no end token");
}

VertexDeclaration packStreams(const VertexDeclaration& declaration)
{
    // The copy keeps the constants and tokenCount; only element placement and the stream fields
    // change.
    VertexDeclaration packed = declaration;
    unsigned offset = 0;
    for (VertexElement& element : packed.elements) {
        element.stream = 0;
        // Elements are laid out in declaration order and skip gaps are dropped. A Float3 in stream
        // 0 and a D3DCOLOR in stream 1 become offsets 0 and 12 in stream 0, with a stream size of
        // 16.
        element.offset = std::uint16_t(offset);
        offset += vertexDataSize(element.type);
    }
    // With no elements, the stream mask is empty and stream 0's size is 0.
    packed.streamMask = packed.elements.empty() ? 0 : 1;
    packed.streamSize = {};
    packed.streamSize[0] = std::uint16_t(offset);
    return packed;
}

}  // namespace d3d8::shader
