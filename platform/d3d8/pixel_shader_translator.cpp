/*
 * Translates a parsed ps.1.1-1.4 program into a GLSL 3.30 fragment shader, or into nothing with an
 * "instruction N: reason" message. Translator walks the instructions in groups of a lead
 * instruction and its co-issued partner. It checks each against the version's rules (write before
 * read, retired registers, phases, read ports, texm3x order) and appends GLSL lines to body_.
 * While doing so it records which coordinate sets, samplers, constants, bump matrices and helpers
 * the body touched. assemble then declares only those and wraps the body with register setup,
 * depth output and the shared fragment epilogue.
 */
#include "platform/d3d8/pixel_shader_translator.h"

#include <array>
#include <bit>
#include <cstdint>
#include <sstream>
#include <vector>

namespace d3d8 {
namespace {

using shader::DestParam;
using shader::Instruction;
using shader::Opcode;
using shader::Program;
using shader::RegisterType;
using shader::SourceModifier;
using shader::SourceParam;

// Temporary registers hold [-MaxPixelShaderValue, MaxPixelShaderValue]; the device reports 8.
constexpr const char* kRangeClamp = "-8.0, 8.0";

// These instructions go through translateTexture or translateTexture14 and must come before any
// arithmetic in their phase.
bool isTextureInstruction(Opcode op)
{
    switch (op) {
    case Opcode::TexCoord: case Opcode::TexKill: case Opcode::Tex: case Opcode::TexBem:
    case Opcode::TexBemL: case Opcode::TexReg2AR: case Opcode::TexReg2GB:
    case Opcode::TexReg2RGB: case Opcode::TexM3x2Pad: case Opcode::TexM3x2Tex:
    case Opcode::TexM3x2Depth: case Opcode::TexM3x3Pad: case Opcode::TexM3x3Tex:
    case Opcode::TexM3x3Spec: case Opcode::TexM3x3VSpec: case Opcode::TexM3x3:
    case Opcode::TexDp3: case Opcode::TexDp3Tex: case Opcode::TexDepth:
        return true;
    default:
        return false;
    }
}

// Only these go through translateArithmetic; all but bem may co-issue.
bool isArithmetic(Opcode op)
{
    switch (op) {
    case Opcode::Mov: case Opcode::Add: case Opcode::Sub: case Opcode::Mad: case Opcode::Mul:
    case Opcode::Dp3: case Opcode::Dp4: case Opcode::Lrp: case Opcode::Cnd: case Opcode::Cmp:
    case Opcode::Bem:
        return true;
    default:
        return false;
    }
}

// Instructions that continue a texm3x2 / texm3x3 sequence.
bool continuesMatrix(Opcode op)
{
    // texm3x2pad is absent because a 3x2 sequence has only one pad; a second texm3x3pad does
    // continue a 3x3 sequence.
    switch (op) {
    case Opcode::TexM3x2Tex: case Opcode::TexM3x2Depth: case Opcode::TexM3x3Pad:
    case Opcode::TexM3x3Tex: case Opcode::TexM3x3Spec: case Opcode::TexM3x3VSpec:
    case Opcode::TexM3x3:
        return true;
    default:
        return false;
    }
}

// Bit 0 is x, bit 3 is w: mask 0x5 gives "xz".
std::string maskText(unsigned mask)
{
    std::string text;
    for (int c = 0; c < 4; ++c)
        if (mask & (1u << c))
            text += "xyzw"[c];
    return text;
}

// Always four letters, so a replicated swizzle comes out as, say, ".wwww".
std::string swizzleText(const SourceParam& s)
{
    std::string text;
    for (int c = 0; c < 4; ++c)
        text += "xyzw"[s.component(c)];
    return text;
}

// The register components a source reads when the instruction uses its components `used`.
unsigned readComponents(const SourceParam& s, unsigned used)
{
    // Each used component maps through the swizzle: with ".wwww" and used 0x7, only w (0x8) is
    // read.
    unsigned read = 0;
    for (int c = 0; c < 4; ++c)
        if (used & (1u << c))
            read |= 1u << s.component(c);
    return read;
}

std::string number(int n) { return std::to_string(n); }

// Read ports: how many different registers of one file an arithmetic instruction may read.
int readPorts(RegisterType type, int minor)
{
    // Temporaries: 3 in ps.1.4, else 2. t registers: 2 in 1.1, 1 in 1.4, 3 in 1.2/1.3. Every other
    // file: 2.
    switch (type) {
    case RegisterType::Temp: return minor == 4 ? 3 : 2;
    case RegisterType::AddrOrTexture: return minor == 1 ? 2 : minor == 4 ? 1 : 3;
    default: return 2;
    }
}

// One-shot translator: run is called once, and every check reads state the previous instructions
// left behind.
class Translator {
public:
    // Only references are kept, so program and key must outlive the translator.
    Translator(const Program& program, const FfpKey& key, std::string* error)
        : program_(program), key_(key), error_(error), ps14_(program.minor == 4)
    {
    }

    std::optional<std::string> run();

private:
    bool fail(const std::string& reason);
    // Lets functions returning an optional report and bail in one return.
    std::nullopt_t failed(const std::string& reason)
    {
        fail(reason);
        return std::nullopt;
    }
    bool translateGroup(std::size_t begin, std::size_t end);
    bool translatePhase();
    bool translateArithmetic(const std::vector<const Instruction*>& group, std::size_t first);
    bool checkReadPorts(const std::vector<const Instruction*>& group, std::size_t first);
    std::optional<std::string> arithmeticValue(const Instruction& in);
    bool translateTexture(const Instruction& in);
    bool translateTexture14(const Instruction& in);
    bool checkMatrixStep(const Instruction& in, int rows, int step);
    std::optional<std::string> source(const SourceParam& s, unsigned used);
    std::optional<std::string> coordinateSource(const SourceParam& s, bool* divided);
    std::optional<std::string> textureSource(const Instruction& in);
    bool readable(RegisterType type, int index, unsigned components);
    std::string coordinate(int set);
    std::string sample(int stage, const std::string& coord);
    std::string assemble() const;

    const Program& program_;
    const FfpKey& key_;
    std::string* error_;
    const bool ps14_;
    std::size_t current_ = 0;  // instruction being translated, for messages
    std::ostringstream body_;
    unsigned coordinateSets_ = 0;  // bit n: reads vCoord<n>
    unsigned samplers_ = 0;        // bit n: samples stage n
    bool writesDepth_ = false;     // texm3x2depth / texdepth replace the pixel's depth
    // Components of each register that hold a value; retired registers may not be used again.
    std::array<std::uint8_t, 6> tempWritten_{};
    std::array<std::uint8_t, 4> textureWritten_{};
    // Bit n set: r<n> or t<n> may be neither read nor written again (texdepth retires r5,
    // texm3x2depth its t register).
    unsigned retiredTemps_ = 0;
    unsigned retiredTextures_ = 0;
    // Bit n set: assemble declares c<n> from uPsConst.
    unsigned constantsRead_ = 0;
    // Bit n set: assemble declares uBumpMat<n> and uBumpLum<n>.
    unsigned bumpStages_ = 0;
    // Set by a _dz/_dw source so that assemble emits projectXY.
    bool projects_ = false;
    int phase_ = 2;  // ps.1.4 runs phase 1 only when the shader has a phase marker
    bool arithmeticSeen_ = false;  // in this phase: texture instructions come first
    // Only one bem is allowed per shader.
    bool bemSeen_ = false;
    // An open texm3x2 / texm3x3 sequence: its rows, the pads done, first register, source.
    struct {
        int rows = 0;
        int done = 0;
        int first = 0;
        int source = 0;
    } matrix_;
};

bool Translator::fail(const std::string& reason)
{
    // current_ names the instruction being checked, so a failure always points at it.
    if (error_)
        *error_ = "instruction " + number(int(current_)) + ": " + reason;
    return false;
}

std::optional<std::string> Translator::run()
{
    // Anything but pixel shader version 1.1 to 1.4 is refused before any instruction is looked at.
    if (program_.stage != shader::Stage::Pixel || program_.major != 1 || program_.minor < 1 ||
        program_.minor > 4) {
        if (error_)
            *error_ = "not a ps.1.1-1.4 program";
        return std::nullopt;
    }
    // phase_ starts at 2; only a ps.1.4 shader with a phase marker begins in phase 1, and
    // translatePhase moves it on.
    if (ps14_)
        for (const Instruction& in : program_.instructions)
            if (in.opcode == Opcode::Phase)
                phase_ = 1;
    const auto& code = program_.instructions;
    // A group is one instruction plus the following ones flagged coissue: "mul" then "+add" gives
    // the range [i, i + 2).
    for (std::size_t i = 0; i < code.size();) {
        std::size_t end = i + 1;
        while (end < code.size() && code[end].coissue)
            ++end;
        if (!translateGroup(i, end))
            return std::nullopt;
        i = end;
    }
    // Checks after the loop report the position past the last instruction.
    current_ = code.size();
    // A texm3x pad without its closing instruction is rejected.
    if (matrix_.rows) {
        fail("texm3x" + number(matrix_.rows) + " sequence is not finished");
        return std::nullopt;
    }
    return assemble();
}

bool Translator::translateGroup(std::size_t begin, std::size_t end)
{
    const auto& code = program_.instructions;
    current_ = begin;
    const Instruction& in = code[begin];
    // A lead flagged coissue can only be the program's first instruction, since later ones are
    // absorbed into the group before them.
    if (in.coissue)
        return fail("co-issued instruction without a first instruction");
    // Inside an open texm3x sequence only its continuing instructions may come next.
    if (matrix_.rows && !continuesMatrix(in.opcode))
        return fail("texm3x" + number(matrix_.rows) + " sequence interrupted");
    if (end - begin > 2)
        return fail("more than two instructions co-issued");
    // Every pair goes the arithmetic way, so a pair holding a texture instruction fails on the
    // check below.
    if (end - begin == 2 || isArithmetic(in.opcode)) {
        std::vector<const Instruction*> group;
        for (std::size_t i = begin; i < end; ++i) {
            current_ = i;
            const bool pairs = isArithmetic(code[i].opcode) && code[i].opcode != Opcode::Bem;
            if (end - begin == 2 && !pairs)
                return fail("only arithmetic instructions other than bem co-issue");
            group.push_back(&code[i]);
        }
        return translateArithmetic(group, begin);
    }
    if (isTextureInstruction(in.opcode)) {
        if (arithmeticSeen_)
            return fail("texture instruction after arithmetic");
        // Texture results take no saturate or shift.
        if (in.dest.saturate || in.dest.shift)
            return fail("result modifier on a texture instruction");
        return ps14_ ? translateTexture14(in) : translateTexture(in);
    }
    if (in.opcode == Opcode::Phase)
        return translatePhase();
    // Nop and def emit nothing.
    return true;  // nop; def values are loaded into the constant registers by the device
}

// The alpha components of the temporary registers do not survive the phase marker.
bool Translator::translatePhase()
{
    // Reaching a marker while phase_ is 2 means one was already passed.
    if (phase_ == 2)
        return fail("second phase marker");
    phase_ = 2;
    arithmeticSeen_ = false;
    // Keeping only the xyz bits makes a later read of a temporary's alpha fail until it is written
    // again.
    for (auto& written : tempWritten_)
        written &= 0x7;
    return true;
}

bool Translator::readable(RegisterType type, int index, unsigned components)
{
    const std::string name = "r" + number(index);
    switch (type) {
    case RegisterType::Temp:
        if (retiredTemps_ & (1u << index))
            return fail(name + " is no longer available");
        // Example: written 0x7, read 0xF gives "r0.w read before it is written".
        if ((tempWritten_[index] & components) != components)
            return fail(name + "." + maskText(components & ~tempWritten_[index]) +
                        " read before it is written");
        return true;
    case RegisterType::AddrOrTexture:
        // In ps.1.4 t registers are coordinate sets, always readable here; source() limits which
        // instructions reach them.
        if (ps14_)
            return true;  // coordinates
        if (retiredTextures_ & (1u << index))
            return fail("t" + number(index) + " is no longer available");
        if ((textureWritten_[index] & components) != components)
            return fail("t" + number(index) + " read before it is loaded");
        return true;
    case RegisterType::Input:
        // Colour inputs are unavailable until phase 2; shaders without a marker, and all of
        // 1.1-1.3, are in phase 2 throughout.
        if (phase_ == 1)
            return fail("v" + number(index) + " read in phase 1");
        return true;
    case RegisterType::Const:
        // Constants are always readable; the bit makes assemble load c<n>.
        constantsRead_ |= 1u << index;
        return true;
    default:
        return fail("register file cannot be read");
    }
}

// A source of an arithmetic or 1.1-1.3 texture instruction; `used` are the components the
// instruction takes from it.
std::optional<std::string> Translator::source(const SourceParam& s, unsigned used)
{
    if (ps14_ && s.type == RegisterType::AddrOrTexture) {
        return failed("t" + number(s.index) + " is read only by texld, texcrd and texkill");
    }
    if (!readable(s.type, s.index, readComponents(s, used)))
        return std::nullopt;
    std::string x;
    switch (s.type) {
    case RegisterType::Temp: x = "r"; break;
    case RegisterType::Input: x = "v"; break;
    case RegisterType::Const: x = "c"; break;
    default: x = "t"; break;
    }
    x += number(s.index);
    // An identity swizzle adds nothing to the text.
    if (s.swizzle != shader::kIdentitySwizzle)
        x += "." + swizzleText(s);
    // Example: with x = 0.75, _bias gives 0.25, _bx2 (Sign) gives 0.5 and _comp gives 0.25.
    switch (s.modifier) {
    case SourceModifier::None: return x;
    case SourceModifier::Negate: return "(-" + x + ")";
    case SourceModifier::Bias: return "(" + x + " - 0.5)";
    case SourceModifier::BiasNegate: return "(0.5 - " + x + ")";
    case SourceModifier::Sign: return "(2.0 * " + x + " - 1.0)";
    case SourceModifier::SignNegate: return "(1.0 - 2.0 * " + x + ")";
    case SourceModifier::Complement: return "(1.0 - " + x + ")";
    case SourceModifier::X2:
    case SourceModifier::X2Negate:
        // Before ps.1.4 _x2 breaks out to the "not in this version" failure below.
        if (!ps14_)
            break;  // the _x2 source modifier came with ps.1.4
        return s.modifier == SourceModifier::X2 ? "(2.0 * " + x + ")" : "(-2.0 * " + x + ")";
    case SourceModifier::DivideZ:
    case SourceModifier::DivideW:
        // _dz/_dw are handled only by coordinateSource.
        return failed("_dz/_dw outside texld and texcrd");
    }
    return failed("source modifier not in this version");
}

bool Translator::translateArithmetic(const std::vector<const Instruction*>& group,
                                     std::size_t first)
{
    // Any texture instruction later in this phase now fails.
    arithmeticSeen_ = true;
    if (!checkReadPorts(group, first))
        return false;
    if (group.size() == 2) {
        const DestParam& a = group[0]->dest;
        const DestParam& b = group[1]->dest;
        // Two halves of a pair may share a register only on disjoint components.
        if (a.type == b.type && a.index == b.index && (a.writeMask & b.writeMask))
            return fail("co-issued instructions write the same component");
    }
    // Both halves of a co-issued pair read their sources before either writes.
    for (std::size_t i = 0; i < group.size(); ++i) {
        current_ = first + i;
        const DestParam& d = group[i]->dest;
        // Shift runs from -3 (_d8) to 3 (_x8); it indexes scale below at shift + 3.
        if (d.shift > 2 && !ps14_)
            return fail("_x8 before ps.1.4");
        if (d.shift < -1 && !ps14_)
            return fail("_d4/_d8 before ps.1.4");
        const std::optional<std::string> value = arithmeticValue(*group[i]);
        if (!value)
            return false;
        static const char* const scale[] = {" * 0.125", " * 0.25", " * 0.5", "",
                                            " * 2.0", " * 4.0", " * 8.0"};
        // Each result lands in p<instruction index> and is clamped: with _sat to [0, 1], else to
        // [-8, 8]. Example: 3.0 with _x4 gives 12, stored as 8.
        body_ << "    vec4 p" << first + i << " = clamp((" << *value << ")" << scale[d.shift + 3]
              << ", " << (d.saturate ? "0.0, 1.0" : kRangeClamp) << ");\n";
    }
    // Writes happen only after both halves computed their p values, so neither half sees the
    // other's result.
    for (std::size_t i = 0; i < group.size(); ++i) {
        current_ = first + i;
        const DestParam& d = group[i]->dest;
        const bool temp = d.type == RegisterType::Temp;
        if ((temp ? retiredTemps_ : retiredTextures_) & (1u << d.index))
            return fail("destination register is no longer available");
        const std::string name = (temp ? "r" : "t") + number(d.index);
        const std::string p = "p" + number(int(first + i));
        // A full mask copies the whole vector; a partial one assigns only the masked components.
        if (d.writeMask == 0xF)
            body_ << "    " << name << " = " << p << ";\n";
        else
            body_ << "    " << name << "." << maskText(d.writeMask) << " = " << p << "."
                  << maskText(d.writeMask) << ";\n";
        std::uint8_t& written = temp ? tempWritten_[d.index] : textureWritten_[d.index];
        written |= d.writeMask;
    }
    return true;
}

// Each instruction reads at most readPorts different registers of a file; a co-issued pair at
// most three of one file between them.
bool Translator::checkReadPorts(const std::vector<const Instruction*>& group, std::size_t first)
{
    // Each file is counted separately; a source's index sets one bit, so repeated reads of one
    // register count once.
    for (const RegisterType type : {RegisterType::Temp, RegisterType::Input, RegisterType::Const,
                                    RegisterType::AddrOrTexture}) {
        const std::string file = type == RegisterType::Temp ? "r"
            : type == RegisterType::Input ? "v" : type == RegisterType::Const ? "c" : "t";
        unsigned pair = 0;
        for (std::size_t i = 0; i < group.size(); ++i) {
            current_ = first + i;
            unsigned read = 0;
            for (const SourceParam& s : group[i]->sources)
                if (s.type == type)
                    read |= 1u << s.index;
            // Example: ps.1.1 "mad r0, t0, t1, t2" reads three t registers where 1.1 allows 2, and
            // fails.
            if (std::popcount(read) > readPorts(type, program_.minor))
                return fail("more different " + file + " registers read than the version's read ports");
            pair |= read;
        }
        // The pair's union is limited to three registers whatever the version.
        if (std::popcount(pair) > 3)
            return fail("co-issued pair reads more than three different " + file + " registers");
    }
    return true;
}

std::optional<std::string> Translator::arithmeticValue(const Instruction& in)
{
    // Sources are read at the destination's components, so an .rgb write never demands a source's
    // alpha.
    const unsigned mask = in.dest.writeMask;
    const auto& s = in.sources;
    std::optional<std::string> a, b, c;
    switch (in.opcode) {
    case Opcode::Dp3:
        // dp3 reads xyz whatever the mask and replicates the scalar to all four components.
        if (!(a = source(s[0], 0x7)) || !(b = source(s[1], 0x7)))
            return std::nullopt;
        return "vec4(dot(" + *a + ".xyz, " + *b + ".xyz))";
    case Opcode::Dp4:
        if (!(a = source(s[0], 0xF)) || !(b = source(s[1], 0xF)))
            return std::nullopt;
        return "vec4(dot(" + *a + ", " + *b + "))";
    case Opcode::Bem: {
        // bem must be in phase 1, once, writing .rg; its bump matrix belongs to the stage numbered
        // by the destination register.
        if (phase_ != 1)
            return failed("bem outside phase 1");
        if (bemSeen_)
            return failed("second bem");
        if (mask != 0x3)
            return failed("bem must write .rg");
        bemSeen_ = true;
        if (!(a = source(s[0], 0x3)) || !(b = source(s[1], 0x3)))
            return std::nullopt;
        // The bump matrix of the stage numbered by the destination register.
        const std::string n = number(in.dest.index);
        bumpStages_ |= 1u << in.dest.index;
        return "vec4(" + *a + ".xy + uBumpMat" + n + " * " + *b + ".xy, 0.0, 0.0)";
    }
    case Opcode::Cnd:
        if (!ps14_) {
            // Before ps.1.4 the condition is r0.a, compared with 0.5 for the whole register.
            if (s[0].type != RegisterType::Temp || s[0].index != 0 || s[0].swizzle != 0xFF)
                return failed("cnd needs r0.a as its condition");
            // The condition reads only r0.w, while the other sources are read at the write mask.
            if (!(a = source(s[0], 0x8)) || !(b = source(s[1], mask)) || !(c = source(s[2], mask)))
                return std::nullopt;
            return "(" + *a + ".w > 0.5 ? " + *b + " : " + *c + ")";
        }
        // In ps.1.4 cnd compares per component through the general path below.
        break;
    default:
        break;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Sources fill a, b, c in order; an instruction with fewer sources leaves the rest empty.
        std::optional<std::string>& slot = i == 0 ? a : i == 1 ? b : c;
        if (!(slot = source(s[i], mask)))
            return std::nullopt;
    }
    switch (in.opcode) {
    case Opcode::Mov: return *a;
    case Opcode::Add: return *a + " + " + *b;
    case Opcode::Sub: return *a + " - " + *b;
    case Opcode::Mul: return *a + " * " + *b;
    case Opcode::Mad: return *a + " * " + *b + " + " + *c;
    // mix(c, b, a) = a*b + (1 - a)*c: a = 0.25, b = 1, c = 0 gives 0.25.
    case Opcode::Lrp: return "mix(" + *c + ", " + *b + ", " + *a + ")";
    // mix with a boolean vector picks b where a > 0.5 and c elsewhere, component by component.
    case Opcode::Cnd: return "mix(" + *c + ", " + *b + ", greaterThan(" + *a + ", vec4(0.5)))";
    case Opcode::Cmp:
        // cmp picks b where a is at least 0, so 0.0 itself selects b.
        return "mix(" + *c + ", " + *b + ", greaterThanEqual(" + *a + ", vec4(0.0)))";
    default:
        return failed("not an arithmetic instruction");
    }
}

std::string Translator::coordinate(int set)
{
    // Point sprites replace every set with the sprite's own coordinates.
    if (key_.pointSprite)
        return pointSpriteCoordinate();
    // The set bit makes assemble declare vCoord<set>.
    coordinateSets_ |= 1u << set;
    return "vCoord" + number(set);
}

// A texture read; `coord` is a vec4 expression of (u, v, w, q). A stage with no texture reads
// opaque black, as Direct3D returns for an unbound stage.
std::string Translator::sample(int stage, const std::string& coord)
{
    const std::string sampler = "uTex" + number(stage);
    switch (key_.stages[stage].texture) {
    // An unbound stage marks no sampler bit, so no uniform is declared for it.
    case TextureKind::None:
        return "vec4(0.0, 0.0, 0.0, 1.0)";
    case TextureKind::Cube:
        samplers_ |= 1u << stage;
        return "texture(" + sampler + ", (" + coord + ").xyz)";
    case TextureKind::Shadow16:
    case TextureKind::Shadow24: {
        // Depth textures compare as the fixed-function stages do: z in units of the depth.
        samplers_ |= 1u << stage;
        // Depth z in units is divided by the largest 16- or 24-bit value: z = 32767.5 on a 16-bit
        // texture compares at 0.5.
        const char* scale = key_.stages[stage].texture == TextureKind::Shadow16 ? "65535.0" : "16777215.0";
        return "vec4(texture(" + sampler + ", vec3((" + coord + ").xy, (" + coord + ").z / " +
               scale + ")))";
    }
    case TextureKind::Flat:
        break;
    }
    // Flat 2D textures sample with the first two coordinates.
    samplers_ |= 1u << stage;
    return "texture(" + sampler + ", (" + coord + ").xy)";
}

// The source of a 1.1-1.3 texture instruction: an earlier texture register, unmodified or
// _bx2 (signed scaling).
std::optional<std::string> Translator::textureSource(const Instruction& in)
{
    const SourceParam& s = in.sources[0];
    // The source must be a t register numbered below the destination, so it was loaded earlier.
    if (s.type != RegisterType::AddrOrTexture || s.index >= in.dest.index)
        return failed("texture source must be an earlier t register");
    if (s.modifier != SourceModifier::None && s.modifier != SourceModifier::Sign)
        return failed("texture source modifier other than _bx2");
    // The source is read in full, so all its components must already be loaded.
    return source(s, 0xF);
}

bool Translator::checkMatrixStep(const Instruction& in, int rows, int step)
{
    const int m = in.dest.index;
    const int n = in.sources[0].index;
    if (step == 0) {
        if (matrix_.rows)
            return fail("texm3x" + number(matrix_.rows) + " sequence interrupted");
        matrix_ = {rows, 1, m, n};
        return true;
    }
    if (matrix_.rows != rows || matrix_.done != step || m != matrix_.first + step ||
        n != matrix_.source)
        return fail("texm3x" + number(rows) + " instructions out of order");
    matrix_.done = step + 1;
    if (matrix_.done == rows)
        matrix_.rows = 0;
    return true;
}

// ps.1.1-1.3: texture register t<m> is loaded from stage m with coordinate set m.
bool Translator::translateTexture(const Instruction& in)
{
    if (in.dest.type != RegisterType::AddrOrTexture)
        return fail("texture instruction must name a t register");
    const int m = in.dest.index;
    if (retiredTextures_ & (1u << m))
        return fail("t" + number(m) + " is no longer available");
    const std::string t = "t" + number(m);
    // Every instruction but texreg2* reads the coordinate set of its own stage.
    const bool readsOwnSet = in.opcode != Opcode::TexReg2AR && in.opcode != Opcode::TexReg2GB &&
                             in.opcode != Opcode::TexReg2RGB;
    // The texreg2* instructions take their coordinates from the source register and leave the
    // stage's set undeclared.
    const std::string coord = readsOwnSet ? coordinate(m) : std::string();
    std::optional<std::string> src;
    if (!in.sources.empty()) {
        if (!(src = textureSource(in)))
            return false;
        // The source value is copied once into s<index>, so each later use reuses it.
        body_ << "    vec4 s" << current_ << " = " << *src << ";\n";
        src = "s" + number(int(current_));
    }
    bool loads = true;
    switch (in.opcode) {
    case Opcode::Tex: {
        std::string c = coord;
        const int count = key_.stages[m].projectedCount;
        // projectedCount 2 to 4 divides by that component: 3 turns (2, 4, 2, w) into (1, 2, 1,
        // w/2).
        if (count >= 2 && count <= 4)
            c = "(" + coord + " / " + coord + "." + "xyzw"[count - 1] + ")";
        body_ << "    " << t << " = " << sample(m, c) << ";\n";
        break;
    }
    case Opcode::TexCoord:
        // Coordinates read as a colour are clamped to [0, 1]; alpha is 1.
        body_ << "    " << t << " = vec4(clamp(" << coord << ".xyz, 0.0, 1.0), 1.0);\n";
        break;
    case Opcode::TexKill:
        // Any negative xyz discards the pixel; texkill loads nothing, so t<m> stays unwritten.
        body_ << "    if (any(lessThan(" << coord << ".xyz, vec3(0.0)))) discard;\n";
        loads = false;
        break;
    case Opcode::TexBem:
    case Opcode::TexBemL: {
        // (du, dv) through the bump matrix of stage m, added to the stage's coordinates.
        const std::string n = number(m);
        bumpStages_ |= 1u << m;
        body_ << "    " << t << " = " << sample(m, "vec4(" + coord + ".xy + uBumpMat" + n + " * " +
                                                  *src + ".xy, 0.0, 1.0)") << ";\n";
        // texbeml scales the sample by the source's z times the luminance scale plus its offset.
        if (in.opcode == Opcode::TexBemL)
            body_ << "    " << t << " *= " << *src << ".z * uBumpLum" << n << ".x + uBumpLum"
                  << n << ".y;\n";
        break;
    }
    case Opcode::TexReg2AR:
        // texreg2ar samples at (alpha, red) of the source, texreg2gb below at (green, blue).
        body_ << "    " << t << " = " << sample(m, "vec4(" + *src + ".wx, 0.0, 1.0)") << ";\n";
        break;
    case Opcode::TexReg2GB:
        body_ << "    " << t << " = " << sample(m, "vec4(" + *src + ".yz, 0.0, 1.0)") << ";\n";
        break;
    case Opcode::TexReg2RGB:
        body_ << "    " << t << " = " << sample(m, "vec4(" + *src + ".xyz, 1.0)") << ";\n";
        break;
    case Opcode::TexDp3:
        body_ << "    " << t << " = vec4(dot(" << coord << ".xyz, " << *src << ".xyz));\n";
        break;
    case Opcode::TexDp3Tex:
        body_ << "    " << t << " = "
              << sample(m, "vec4(dot(" + coord + ".xyz, " + *src + ".xyz), 0.0, 0.0, 1.0)")
              << ";\n";
        break;
    case Opcode::TexM3x2Pad:
    case Opcode::TexM3x3Pad: {
        const int rows = in.opcode == Opcode::TexM3x2Pad ? 2 : 3;
        // The second 3x3 pad continues from done = 1; any other pad opens a new sequence and fails
        // if one is open.
        const int step = rows == 3 && matrix_.rows == 3 ? matrix_.done : 0;
        if (!checkMatrixStep(in, rows, step))
            return false;
        // A pad row only computes its dot product; its register holds nothing readable.
        body_ << "    float row" << m << " = dot(" << coord << ".xyz, " << *src << ".xyz);\n";
        loads = false;
        break;
    }
    case Opcode::TexM3x2Tex:
    case Opcode::TexM3x2Depth: {
        if (!checkMatrixStep(in, 2, 1))
            return false;
        // The 3x2 result samples at (previous row, this row's dot product).
        const std::string u = "row" + number(m - 1);
        const std::string v = "dot(" + coord + ".xyz, " + *src + ".xyz)";
        if (in.opcode == Opcode::TexM3x2Tex) {
            body_ << "    " << t << " = " << sample(m, "vec4(" + u + ", " + v + ", 0.0, 1.0)")
                  << ";\n";
            break;
        }
        // The depth is z / w, 1 where w is 0; the register is spent afterwards.
        body_ << "    {\n        float w = " << v << ";\n        depthOut = w == 0.0 ? 1.0 : "
              << u << " / w;\n    }\n";
        writesDepth_ = true;
        // t<m> is retired after texm3x2depth, so any later use of it fails.
        retiredTextures_ |= 1u << m;
        loads = false;
        break;
    }
    case Opcode::TexM3x3Tex:
    case Opcode::TexM3x3Spec:
    case Opcode::TexM3x3VSpec:
    case Opcode::TexM3x3: {
        if (!checkMatrixStep(in, 3, 2))
            return false;
        // The three rows' dot products form the normal, from registers m - 2, m - 1 and m.
        const std::string normal = "vec3(row" + number(m - 2) + ", row" + number(m - 1) +
                                   ", dot(" + coord + ".xyz, " + *src + ".xyz))";
        if (in.opcode == Opcode::TexM3x3) {
            body_ << "    " << t << " = vec4(" << normal << ", 1.0);\n";
            break;
        }
        if (in.opcode == Opcode::TexM3x3Tex) {
            body_ << "    " << t << " = " << sample(m, "vec4(" + normal + ", 1.0)") << ";\n";
            break;
        }
        std::string eye;
        if (in.opcode == Opcode::TexM3x3Spec) {
            // texm3x3spec must take its eye ray from a constant register.
            if (in.sources[1].type != RegisterType::Const)
                return fail("texm3x3spec takes its eye ray from a constant");
            const std::optional<std::string> e = source(in.sources[1], 0x7);
            if (!e)
                return false;
            eye = *e + ".xyz";
        } else {
            // The eye ray sits in the w of the three rows' coordinates.
            eye = "vec3(" + coordinate(m - 2) + ".w, " + coordinate(m - 1) + ".w, " + coord + ".w)";
        }
        // The eye ray reflected about the normal: 2 N (N.E) / (N.N) - E.
        body_ << "    {\n        vec3 n = " << normal << ";\n        vec3 e = " << eye
              << ";\n        " << t << " = "
              << sample(m, "vec4(2.0 * n * dot(n, e) / dot(n, n) - e, 1.0)") << ";\n    }\n";
        break;
    }
    default:
        return fail("not a ps.1.1-1.3 texture instruction");
    }
    // Every instruction that loads marks all four components of t<m> as written.
    if (loads)
        textureWritten_[m] = 0xF;
    return true;
}

// A texld / texcrd source: t<n> (a coordinate set) or, for texld in phase 2, r<n>; read as
// .xyz or .xyw, optionally with x and y divided by the third or fourth component.
std::optional<std::string> Translator::coordinateSource(const SourceParam& s, bool* divided)
{
    // Components 0 and 1 must be x and y, and component 2 z or w; anything else is refused.
    if (s.component(0) != 0 || s.component(1) != 1 || s.component(2) < 2)
        return failed("texld and texcrd read .xyz or .xyw");
    const bool divideZ = s.modifier == SourceModifier::DivideZ;
    const bool divideW = s.modifier == SourceModifier::DivideW;
    if (s.modifier != SourceModifier::None && !divideZ && !divideW)
        return failed("texld and texcrd take only _dz and _dw");
    *divided = divideZ || divideW;
    std::string reg;
    if (s.type == RegisterType::AddrOrTexture) {
        reg = coordinate(s.index);
    } else {
        if (s.type != RegisterType::Temp)
            return failed("texld reads a t or r register");
        if (phase_ == 1)
            return failed("texld from a temporary register in phase 1");
        // 0xB is x, y and w (bits 0, 1, 3), the components a _dw read needs.
        const unsigned used = divideW ? 0xB : 0x7;
        if (!readable(s.type, s.index, readComponents(s, used)))
            return std::nullopt;
        reg = "r" + number(s.index);
    }
    if (s.swizzle != shader::kIdentitySwizzle)
        reg += "." + swizzleText(s);
    if (!*divided)
        return reg;
    projects_ = true;
    // projectXY divides x and y by the chosen component and yields 1 where it is 0.
    return "projectXY(" + reg + ", " + reg + (divideZ ? ".z" : ".w") + ")";
}

// ps.1.4: texld samples stage n into r<n>; the source chooses the coordinates.
bool Translator::translateTexture14(const Instruction& in)
{
    const int n = in.dest.index;
    const std::string r = "r" + number(n);
    switch (in.opcode) {
    case Opcode::Tex: {
        // texld fails if r<n> was retired by texdepth.
        if (retiredTemps_ & (1u << n))
            return fail(r + " is no longer available");
        bool divided = false;
        const std::optional<std::string> coord = coordinateSource(in.sources[0], &divided);
        if (!coord)
            return false;
        body_ << "    " << r << " = " << sample(n, *coord) << ";\n";
        tempWritten_[n] = 0xF;
        return true;
    }
    case Opcode::TexCoord: {
        if (in.sources[0].type != RegisterType::AddrOrTexture)
            return fail("texcrd reads a t register");
        bool divided = false;
        const std::optional<std::string> coord = coordinateSource(in.sources[0], &divided);
        if (!coord)
            return false;
        // The fourth channel is left undefined, and the third after a projective divide.
        const unsigned defined = in.dest.writeMask & (divided ? 0x3u : 0x7u);
        if (!defined)
            return fail("texcrd writes no defined channel");
        body_ << "    " << r << "." << maskText(defined) << " = clamp(" << *coord << ", "
              << kRangeClamp << ")." << maskText(defined) << ";\n";
        tempWritten_[n] |= std::uint8_t(defined);
        return true;
    }
    case Opcode::TexKill: {
        std::string reg;
        // A t register kills on its coordinate set; an r register is checked for its xyz values
        // and allowed only in phase 2.
        if (in.dest.type == RegisterType::AddrOrTexture) {
            reg = coordinate(n);
        } else {
            if (phase_ == 1)
                return fail("texkill of a temporary register in phase 1");
            if (!readable(RegisterType::Temp, n, 0x7))
                return false;
            reg = r;
        }
        body_ << "    if (any(lessThan(" << reg << ".xyz, vec3(0.0)))) discard;\n";
        return true;
    }
    case Opcode::TexDepth:
        // texdepth is accepted only on r5 in phase 2, then reads r5.xy and retires r5.
        if (n != 5 || phase_ != 2)
            return fail("texdepth takes r5 in phase 2");
        if (!readable(RegisterType::Temp, 5, 0x3))
            return false;
        body_ << "    depthOut = r5.y == 0.0 ? 1.0 : r5.x / r5.y;\n";
        writesDepth_ = true;
        retiredTemps_ |= 1u << 5;
        return true;
    default:
        return fail("not a ps.1.4 texture instruction");
    }
}

std::string Translator::assemble() const
{
    // flatShade makes both colour inputs flat, so they take one vertex's colour.
    const std::string interp = key_.flatShade ? "flat " : "";
    std::ostringstream fs;
    fs << "#version 330 core\n"
       << interp << "in vec4 vDiffuse;\n"
       << interp << "in vec4 vSpecular;\n"
       << "in float vFogDepth;\n";
    // Only coordinate sets the body read are declared as inputs.
    for (int set = 0; set < 8; ++set)
        if (coordinateSets_ & (1u << set))
            fs << "in vec4 vCoord" << set << ";\n";
    fs << "uniform vec4 uPsConst[8];\n" << fragmentEpilogueDeclarations();
    for (int s = 0; s < int(kPixelShaderStages); ++s) {
        if (samplers_ & (1u << s)) {
            const TextureKind kind = key_.stages[s].texture;
            // Shadow kinds fall to sampler2DShadow.
            fs << "uniform "
               << (kind == TextureKind::Cube ? "samplerCube"
                   : kind == TextureKind::Flat ? "sampler2D" : "sampler2DShadow")
               << " uTex" << s << ";\n";
        }
        if (bumpStages_ & (1u << s))
            fs << "uniform mat2 uBumpMat" << s << ";\nuniform vec2 uBumpLum" << s << ";\n";
    }
    if (projects_)
        fs << "// _dz / _dw: x and y divided by d, 1 where d is 0.\n"
              "vec4 projectXY(vec4 c, float d) {\n"
              "    return vec4(d == 0.0 ? vec2(1.0) : c.xy / d, c.zw);\n"
              "}\n";
    fs << "void main() {\n";
    // ps.1.4 has r0-r5 and no t registers; earlier versions have r0-r1 and t0-t3, all starting at
    // zero.
    for (int i = 0; i < (ps14_ ? 6 : 2); ++i)
        fs << "    vec4 r" << i << " = vec4(0.0);\n";
    if (!ps14_)
        for (int i = 0; i < 4; ++i)
            fs << "    vec4 t" << i << " = vec4(0.0);\n";
    // Colour registers hold [0, 1]; constants read as [-1, 1].
    fs << "    vec4 v0 = clamp(vDiffuse, 0.0, 1.0);\n"
          "    vec4 v1 = clamp(vSpecular, 0.0, 1.0);\n";
    // Only constants the body read are loaded and clamped.
    for (int i = 0; i < 8; ++i)
        if (constantsRead_ & (1u << i))
            fs << "    vec4 c" << i << " = clamp(uPsConst[" << i << "], -1.0, 1.0);\n";
    // depthOut starts at the rasterised depth, and the body's texdepth or texm3x2depth line
    // replaces it.
    if (writesDepth_)
        fs << "    float depthOut = gl_FragCoord.z;\n";
    fs << body_.str();
    if (writesDepth_)
        fs << "    gl_FragDepth = clamp(depthOut, 0.0, 1.0);\n";
    // r0 is the pixel's colour, taken into [0, 1] as the target stores it; fog and the alpha
    // test follow as after the fixed-function stages.
    fs << "    vec4 current = clamp(r0, 0.0, 1.0);\n" << fragmentEpilogue(key_) << "}\n";
    return fs.str();
}

}  // namespace

// Each call builds a fresh Translator, so no state carries between shaders.
std::optional<std::string> translatePixelShader(const shader::Program& program,
                                                const FfpKey& key, std::string* error)
{
    return Translator(program, key, error).run();
}

}  // namespace d3d8
