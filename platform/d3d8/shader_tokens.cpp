/*
 * Decodes token streams of vertex shader 1.1 and pixel shaders 1.1 to 1.4 into Program values, and
 * answers opcode and register-file questions about them. kTable gives each opcode's spelling,
 * destination, source count and the versions that have it. versionBit turns a stage and version
 * into one mask bit, and find returns the first matching table entry that carries that bit. decode
 * checks the version token, then hands each instruction token to a Decoder, which pulls its
 * parameter tokens from a bounds-checked TokenReader and validates every field against
 * registerCount. The first problem stops decoding and leaves its reason in the caller's error
 * string, when one is given.
 */
#include "platform/d3d8/shader_tokens.h"

#include <cstring>

namespace d3d8::shader {
namespace {

// Version masks: which shader versions have an opcode.
constexpr unsigned kVs11 = 1u << 0;
constexpr unsigned kPs11 = 1u << 1;
constexpr unsigned kPs12 = 1u << 2;
constexpr unsigned kPs13 = 1u << 3;
constexpr unsigned kPs14 = 1u << 4;
constexpr unsigned kPs11Up = kPs11 | kPs12 | kPs13 | kPs14;
constexpr unsigned kPs12Up = kPs12 | kPs13 | kPs14;
constexpr unsigned kPsTexture = kPs11 | kPs12 | kPs13;  // the 1.1-1.3 texture addressing set
constexpr unsigned kPs12To13 = kPs12 | kPs13;

// One spelling of an opcode: whether it writes a destination, how many source tokens follow, and a
// mask of the versions that accept it.
struct TableEntry {
    Opcode opcode;
    std::string_view name;
    bool hasDest;
    int sourceCount;
    unsigned versions;
};

// Pixel shader 1.4 reuses the TexCoord and Tex opcodes with a source register and new names;
// those forms come first so a lookup in 1.4 finds them.
constexpr TableEntry kTable[] = {
    {Opcode::Nop, "nop", false, 0, kVs11 | kPs11Up},
    {Opcode::Mov, "mov", true, 1, kVs11 | kPs11Up},
    {Opcode::Add, "add", true, 2, kVs11 | kPs11Up},
    {Opcode::Sub, "sub", true, 2, kVs11 | kPs11Up},
    {Opcode::Mad, "mad", true, 3, kVs11 | kPs11Up},
    {Opcode::Mul, "mul", true, 2, kVs11 | kPs11Up},
    {Opcode::Rcp, "rcp", true, 1, kVs11},
    {Opcode::Rsq, "rsq", true, 1, kVs11},
    {Opcode::Dp3, "dp3", true, 2, kVs11 | kPs11Up},
    {Opcode::Dp4, "dp4", true, 2, kVs11 | kPs12Up},
    {Opcode::Min, "min", true, 2, kVs11},
    {Opcode::Max, "max", true, 2, kVs11},
    {Opcode::Slt, "slt", true, 2, kVs11},
    {Opcode::Sge, "sge", true, 2, kVs11},
    {Opcode::Exp, "exp", true, 1, kVs11},
    {Opcode::Log, "log", true, 1, kVs11},
    {Opcode::Lit, "lit", true, 1, kVs11},
    {Opcode::Dst, "dst", true, 2, kVs11},
    {Opcode::Lrp, "lrp", true, 3, kPs11Up},
    {Opcode::Frc, "frc", true, 1, kVs11},
    {Opcode::M4x4, "m4x4", true, 2, kVs11},
    {Opcode::M4x3, "m4x3", true, 2, kVs11},
    {Opcode::M3x4, "m3x4", true, 2, kVs11},
    {Opcode::M3x3, "m3x3", true, 2, kVs11},
    {Opcode::M3x2, "m3x2", true, 2, kVs11},
    {Opcode::TexCoord, "texcrd", true, 1, kPs14},
    {Opcode::TexCoord, "texcoord", true, 0, kPsTexture},
    {Opcode::TexKill, "texkill", true, 0, kPs11Up},
    {Opcode::Tex, "texld", true, 1, kPs14},
    {Opcode::Tex, "tex", true, 0, kPsTexture},
    {Opcode::TexBem, "texbem", true, 1, kPsTexture},
    {Opcode::TexBemL, "texbeml", true, 1, kPsTexture},
    {Opcode::TexReg2AR, "texreg2ar", true, 1, kPsTexture},
    {Opcode::TexReg2GB, "texreg2gb", true, 1, kPsTexture},
    {Opcode::TexM3x2Pad, "texm3x2pad", true, 1, kPsTexture},
    {Opcode::TexM3x2Tex, "texm3x2tex", true, 1, kPsTexture},
    {Opcode::TexM3x3Pad, "texm3x3pad", true, 1, kPsTexture},
    {Opcode::TexM3x3Tex, "texm3x3tex", true, 1, kPsTexture},
    {Opcode::TexM3x3Spec, "texm3x3spec", true, 2, kPsTexture},
    {Opcode::TexM3x3VSpec, "texm3x3vspec", true, 1, kPsTexture},
    {Opcode::ExpP, "expp", true, 1, kVs11},
    {Opcode::LogP, "logp", true, 1, kVs11},
    {Opcode::Cnd, "cnd", true, 3, kPs11Up},
    {Opcode::Def, "def", true, 0, kPs11Up},
    {Opcode::TexReg2RGB, "texreg2rgb", true, 1, kPs12To13},
    {Opcode::TexDp3Tex, "texdp3tex", true, 1, kPs12To13},
    {Opcode::TexM3x2Depth, "texm3x2depth", true, 1, kPs13},
    {Opcode::TexDp3, "texdp3", true, 1, kPs12To13},
    {Opcode::TexM3x3, "texm3x3", true, 1, kPs12To13},
    {Opcode::TexDepth, "texdepth", true, 0, kPs14},
    {Opcode::Cmp, "cmp", true, 3, kPs12Up},
    {Opcode::Bem, "bem", true, 2, kPs14},
    {Opcode::Phase, "phase", false, 0, kPs14},
};

// Returns one mask bit for a supported version and 0 otherwise. Because 0 matches no table entry,
// lookups in an unsupported version find nothing: pixel 1.3 gives kPs13, while vertex 1.2 gives 0.
unsigned versionBit(Stage stage, int major, int minor)
{
    if (major != 1) return 0;
    if (stage == Stage::Vertex) return minor == 1 ? kVs11 : 0;
    switch (minor) {
    case 1: return kPs11;
    case 2: return kPs12;
    case 3: return kPs13;
    case 4: return kPs14;
    default: return 0;
    }
}

// Scans kTable in order and returns the first entry present in the version that `matches` accepts.
// Table order therefore decides between entries that share an opcode, as with texcoord and texcrd.
std::optional<OpcodeInfo> find(Stage stage, int major, int minor, auto matches)
{
    const unsigned version = versionBit(stage, major, minor);
    for (const TableEntry& entry : kTable) {
        if ((entry.versions & version) != 0 && matches(entry))
            return OpcodeInfo{entry.opcode, entry.name, entry.hasDest, entry.sourceCount};
    }
    return std::nullopt;
}

// Reads tokens with the bound checked; a read past the bound marks the reader failed.
class TokenReader {
public:
    TokenReader(const DWORD* tokens, std::size_t limit) : tokens_(tokens), limit_(limit) {}

    // Returns false without touching *token once the limit is reached.
    bool next(DWORD* token)
    {
        if (position_ >= limit_) return false;
        *token = tokens_[position_++];
        return true;
    }
    bool skip(std::size_t count)
    {
        // Compares count against the remaining tokens rather than adding it to the position, so a
        // huge count cannot wrap around and pass.
        if (count > limit_ - position_) return false;
        position_ += count;
        return true;
    }
    std::size_t position() const { return position_; }

private:
    const DWORD* tokens_;
    std::size_t limit_;
    std::size_t position_ = 0;
};

// Shader-local failure: the decoder's functions return false after writing the reason.
struct Decoder {
    Stage stage;
    int minor;
    // May be null; fail then only returns false.
    std::string* error;

    // Returns false so that a check can report its reason and leave in one statement.
    bool fail(const std::string& reason)
    {
        if (error) *error = reason;
        return false;
    }

    // texkill names the register it tests in its destination token but only reads it: a
    // texture coordinate set, or in 1.4 also a temporary.
    bool texKillReads(const DestParam& dest) const
    {
        const bool allowed = dest.type == RegisterType::AddrOrTexture ||
                             (minor == 4 && dest.type == RegisterType::Temp);
        // Checked against the read count, since the named register is only read.
        return allowed && int(dest.index) < registerCount(dest.type, stage, minor, false);
    }

    bool readDest(DWORD token, Opcode opcode, DestParam* dest)
    {
        if ((token & kParamTokenBit) == 0) return fail("destination token without its marker bit");
        dest->type = RegisterType((token >> kRegisterTypeShift) & 7);
        dest->index = std::uint16_t(token & kRegisterNumberMask);
        dest->writeMask = std::uint8_t((token >> kWriteMaskShift) & 0xF);
        const DWORD resultMod = (token >> kResultModShift) & 0xF;
        const DWORD shift = (token >> kShiftScaleShift) & 0xF;
        dest->saturate = resultMod == 1;
        // The 4-bit shift field is signed: 0 to 7 stay as they are and 8 to 15 become -8 to -1. So
        // 13 becomes -3 (d8) and 1 stays 1 (x2); values outside -3 to 3 are refused below.
        dest->shift = std::int8_t(shift >= 8 ? int(shift) - 16 : int(shift));
        if (opcode == Opcode::TexKill) {
            if (!texKillReads(*dest)) return fail("texkill must name t<n> (or r<n> in ps.1.4)");
        } else if (int(dest->index) >= registerCount(dest->type, stage, minor, true)) {
            return fail("register cannot be written");
        }
        if (token & (1u << kRelativeShift)) return fail("relative addressing on a destination");
        if (dest->writeMask == 0) return fail("empty write mask");
        if (resultMod > 1) return fail("unknown result modifier");
        if (dest->shift < -3 || dest->shift > 3) return fail("unknown result shift");
        if (stage == Stage::Vertex && (dest->saturate || dest->shift != 0))
            return fail("result modifier in a vertex shader");
        return true;
    }

    bool readSource(DWORD token, SourceParam* source)
    {
        if ((token & kParamTokenBit) == 0) return fail("source token without its marker bit");
        source->type = RegisterType((token >> kRegisterTypeShift) & 7);
        source->index = std::uint16_t(token & kRegisterNumberMask);
        source->relative = (token & (1u << kRelativeShift)) != 0;
        // Two bits per result component, x lowest: 0xE4 reads .xyzw and 0x00 reads .xxxx.
        source->swizzle = std::uint8_t((token >> kSwizzleShift) & 0xFF);
        const DWORD modifier = (token >> kSourceModShift) & 0xF;
        source->modifier = SourceModifier(modifier);
        if (source->relative) {
            // c[a0.x + n]: the sum is checked against the constant file when drawing.
            if (stage != Stage::Vertex || source->type != RegisterType::Const)
                return fail("relative addressing outside the vertex constant file");
        } else if (int(source->index) >= registerCount(source->type, stage, minor, false)) {
            return fail("register cannot be read");
        }
        // Vertex shaders accept only None and Negate.
        if (stage == Stage::Vertex && modifier > unsigned(SourceModifier::Negate))
            return fail("source modifier in a vertex shader");
        // Pixel shaders up to 1.3 stop at X2Negate; 1.4 adds DivideZ and DivideW.
        const unsigned lastModifier =
            unsigned(minor == 4 ? SourceModifier::DivideW : SourceModifier::X2Negate);
        if (modifier > lastModifier) return fail("unknown source modifier");
        return true;
    }

    bool readInstruction(DWORD token, TokenReader& reader, Instruction* instruction)
    {
        // The low 16 bits select the opcode. major is passed as 1 because decode has already
        // refused every other major version.
        const auto opcode = Opcode(token & 0xFFFF);
        const std::optional<OpcodeInfo> info = opcodeInfo(opcode, stage, 1, minor);
        if (!info) return fail("opcode " + std::to_string(unsigned(opcode)) + " not in this version");
        instruction->opcode = opcode;
        instruction->coissue = (token & kCoissueBit) != 0;
        if (instruction->coissue && stage == Stage::Vertex)
            return fail("co-issue in a vertex shader");
        instruction->hasDest = info->hasDest;
        DWORD param = 0;
        if (info->hasDest) {
            if (!reader.next(&param)) return fail("stream ends inside an instruction");
            // def's register token is checked against the readable constant count, because
            // constants have no writable count. The four tokens after it are copied bit for bit
            // into floats. def has no source tokens, so the function returns here.
            if (opcode == Opcode::Def) {
                if ((param & kParamTokenBit) == 0 ||
                    RegisterType((param >> kRegisterTypeShift) & 7) != RegisterType::Const ||
                    int(param & kRegisterNumberMask) >= registerCount(RegisterType::Const, stage, minor, false))
                    return fail("def must name a constant register");
                instruction->dest.type = RegisterType::Const;
                instruction->dest.index = std::uint16_t(param & kRegisterNumberMask);
                for (float& value : instruction->constant) {
                    DWORD bits = 0;
                    if (!reader.next(&bits)) return fail("stream ends inside an instruction");
                    std::memcpy(&value, &bits, sizeof value);
                }
                return true;
            }
            if (!readDest(param, opcode, &instruction->dest)) return false;
        }
        // The table's sourceCount fixes how many source tokens are read, and each of them must be
        // present in the stream.
        instruction->sources.resize(std::size_t(info->sourceCount));
        for (SourceParam& source : instruction->sources) {
            if (!reader.next(&param)) return fail("stream ends inside an instruction");
            if (!readSource(param, &source)) return false;
        }
        return true;
    }
};

}  // namespace

std::optional<OpcodeInfo> opcodeInfo(Opcode opcode, Stage stage, int major, int minor)
{
    return find(stage, major, minor, [&](const TableEntry& e) { return e.opcode == opcode; });
}

std::optional<OpcodeInfo> opcodeByName(std::string_view name, Stage stage, int major, int minor)
{
    return find(stage, major, minor, [&](const TableEntry& e) { return e.name == name; });
}

// Vertex shaders have the same counts in every version. In pixel shaders, the counts for
// temporaries and t<n> depend on whether minor is 4.
int registerCount(RegisterType type, Stage stage, int minor, bool forWrite)
{
    if (stage == Stage::Vertex) {
        switch (type) {
        case RegisterType::Temp: return 12;
        case RegisterType::Input: return forWrite ? 0 : 16;
        case RegisterType::Const: return forWrite ? 0 : 96;
        case RegisterType::AddrOrTexture: return forWrite ? 1 : 0;  // a0: read only as c[a0.x]
        case RegisterType::RastOut: return forWrite ? 3 : 0;
        case RegisterType::AttrOut: return forWrite ? 2 : 0;
        case RegisterType::TexCrdOut: return forWrite ? 8 : 0;
        }
        return 0;
    }
    const bool ps14 = minor == 4;
    switch (type) {
    case RegisterType::Temp: return ps14 ? 6 : 2;
    case RegisterType::Input: return forWrite ? 0 : 2;
    case RegisterType::Const: return forWrite ? 0 : 8;
    // t<n> in 1.4 has six registers that can only be read; in 1.1 to 1.3 it has four, both
    // readable and writable.
    case RegisterType::AddrOrTexture: return ps14 ? (forWrite ? 0 : 6) : 4;
    default: return 0;
    }
}

std::optional<Program> decode(const DWORD* tokens, std::size_t tokenLimit, std::string* error)
{
    // A stream needs at least its version token.
    if (!tokens || tokenLimit == 0) {
        if (error) *error = "empty token stream";
        return std::nullopt;
    }
    const DWORD version = tokens[0];
    Program program;
    // The high 16 bits name the stage and the low two bytes give the version: 0xFFFF0104 is pixel
    // shader 1.4, and 0xFFFE0101 is vertex shader 1.1.
    const DWORD kind = version >> 16;
    if (kind == 0xFFFE) {
        program.stage = Stage::Vertex;
    } else if (kind == 0xFFFF) {
        program.stage = Stage::Pixel;
    } else {
        if (error) *error = "no shader version token";
        return std::nullopt;
    }
    program.major = std::uint8_t((version >> 8) & 0xFF);
    program.minor = std::uint8_t(version & 0xFF);
    if (versionBit(program.stage, program.major, program.minor) == 0) {
        if (error) *error = "unsupported shader version";
        return std::nullopt;
    }

    Decoder decoder{program.stage, program.minor, error};
    // The reader starts after the version token, with the limit reduced by one to match.
    TokenReader reader(tokens + 1, tokenLimit - 1);
    for (;;) {
        DWORD token = 0;
        if (!reader.next(&token)) {
            decoder.fail("stream ends before its end token");
            return std::nullopt;
        }
        if (token == kEndToken) break;
        // A comment token carries its length in bits 16 to 30. That many following tokens are
        // skipped unread, and a length that reaches past the limit fails.
        if ((token & 0xFFFF) == unsigned(Opcode::Comment)) {
            if (!reader.skip((token >> 16) & 0x7FFF)) {
                decoder.fail("comment runs past the end of the stream");
                return std::nullopt;
            }
            continue;
        }
        Instruction instruction;
        // readInstruction has already written the reason when it returns false.
        if (!decoder.readInstruction(token, reader, &instruction)) return std::nullopt;
        program.instructions.push_back(std::move(instruction));
    }
    // The reader's position already counts the end token, and adding one counts the version token.
    // A version token, a three-token mov and the end token give position 4 and tokenCount 5.
    program.tokenCount = reader.position() + 1;
    return program;
}

}  // namespace d3d8::shader
