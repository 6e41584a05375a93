/*
 * Turns a decoded vertex shader 1.1 program into GLSL 3.30 source text. `run` first emits every
 * instruction into a separate body stream through `emit`. Along the way, `registerName` and `emit`
 * record which inputs are read, whether a constant is read relative to a0, and whether a0 is
 * written. Only then does `run` write the declarations these flags select, the default output
 * values, the body, and the copy of outputs into varyings and `gl_Position`. Any refusal stores
 * its reason through `fail` and ends the translation with nullopt.
 */
#include "platform/d3d8/vertex_shader_translator.h"

#include <sstream>

#include "platform/d3d8/ffp_shader_gen.h"

namespace d3d8 {
namespace {

using shader::DestParam;
using shader::Instruction;
using shader::Opcode;
using shader::RegisterType;
using shader::SourceParam;

// The sizes of the register files: c0-c95, r0-r11 and v0-v15. `kRelativeRead` spells the constant
// count out as 96 on its own, so both must change together.
constexpr int kConstants = 96;
constexpr int kTemps = 12;
constexpr int kInputs = 16;

// Direct3D's scalar rules, written once into every program: rcp and rsq of 0 give the largest
// float (of 1 exactly 1; rsq takes |x|), log of 0 gives its negative; the partial-precision
// forms keep only the top 15 bits of the mantissa of 2^w or log2 |w|; lit clamps its power to
// +-127.9961 and raises only a positive N.H of a lit side.
const char* const kHelpers =
    "const float kFloatMax = 3.402823466e38;\n"
    "float rcpD3D(float x) { return x == 1.0 ? 1.0 : x == 0.0 ? kFloatMax : 1.0 / x; }\n"
    "float rsqD3D(float x) {\n"
    "    float a = abs(x);\n"
    "    return a == 1.0 ? 1.0 : a == 0.0 ? kFloatMax : inversesqrt(a);\n"
    "}\n"
    "float logD3D(float x) { float a = abs(x); return a != 0.0 ? log2(a) : -kFloatMax; }\n"
    "float partial(float x) { return uintBitsToFloat(floatBitsToUint(x) & 0xFFFFFF00u); }\n"
    "vec4 exppD3D(float w) {\n"
    "    float f = floor(w);\n"
    "    return vec4(exp2(f), w - f, partial(exp2(w)), 1.0);\n"
    "}\n"
    "vec4 logpD3D(float x) {\n"
    "    float a = abs(x);\n"
    "    if (a == 0.0) return vec4(-kFloatMax, 1.0, -kFloatMax, 1.0);\n"
    "    uint bits = floatBitsToUint(a);\n"
    "    return vec4(float(int(bits >> 23) - 127),\n"
    "                uintBitsToFloat((bits & 0x7FFFFFu) | 0x3F800000u),\n"
    "                partial(log2(a)), 1.0);\n"
    "}\n"
    "vec4 litD3D(vec4 s) {\n"
    "    float power = clamp(s.w, -127.9961, 127.9961);\n"
    "    vec4 d = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "    if (s.x > 0.0) {\n"
    "        d.y = s.x;\n"
    "        if (s.y > 0.0) d.z = pow(s.y, power);\n"
    "    }\n"
    "    return d;\n"
    "}\n";

// Relative reads outside c0-c95 give (0, 0, 0, 0), as Direct3D 8 documents.
const char* const kRelativeRead =
    "vec4 constAt(int i) { return i >= 0 && i < 96 ? uVsConst[i] : vec4(0.0); }\n";

// One object per program. Its flags start cleared and only ever get set, so
// `translateVertexShader` builds a fresh one for each call. `program_` is held by reference and
// must outlive `run`; `error_` may be null.
class Translator {
public:
    Translator(const shader::Program& program, std::string* error)
        : program_(program), error_(error) {}

    // The instructions are emitted before any declaration is written, because the input, a0 and
    // `constAt` declarations depend on flags that emission sets.
    std::optional<VertexShaderText> run(const VertexShaderKey& key)
    {
        if (program_.stage != shader::Stage::Vertex)
            return fail("not a vertex shader");
        std::ostringstream body;
        for (const Instruction& instruction : program_.instructions)
            if (!emit(instruction, body))
                return std::nullopt;

        // With flat shading, the two colour outputs get the `flat` qualifier, so they are not
        // interpolated across a primitive.
        const std::string interp = key.flatShade ? "flat " : "";
        std::ostringstream vs;
        vs << "#version 330 core\n";
        // Only inputs the program reads become attributes. For example, a program reading v0 and
        // v3 leaves `inputsRead_` at 0b1001 and declares locations 0 and 3.
        for (int n = 0; n < kInputs; ++n)
            if (inputsRead_ & (1u << n))
                vs << "layout(location = " << n << ") in vec4 v" << n << ";\n";
        vs << "uniform vec4 uVsConst[" << kConstants << "];\n"
              "uniform vec4 uViewport;\n"
              "uniform vec2 uDepthRange;\n"
              "uniform vec3 uPointSize;\n"
           << interp << "out vec4 vDiffuse;\n"
           << interp << "out vec4 vSpecular;\n"
           << "out float vFogDepth;\n";
        // All eight coordinate varyings are declared whether or not the program writes them, so
        // the interface to the fragment half never changes.
        for (int t = 0; t < 8; ++t)
            vs << "out vec4 vCoord" << t << ";\n";
        vs << kHelpers;
        if (usesRelative_)
            vs << kRelativeRead;
        // Unwritten outputs: white diffuse, black specular, no fog, coordinates (0, 0, 0, 1),
        // D3DRS_POINTSIZE as the point size.
        vs << "void main() {\n";
        // All twelve temporaries are declared and zeroed, so any r0-r11 the body names compiles,
        // and reading one before it is written gives zero.
        for (int r = 0; r < kTemps; ++r)
            vs << "    vec4 r" << r << " = vec4(0.0);\n";
        // a0 is declared only when some instruction writes it. A relative read without a prior
        // write is refused, so no emitted text names an undeclared a0.
        if (addressWritten_)
            vs << "    int a0 = 0;\n";
        vs << "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
              "    vec4 oFog = vec4(1.0);\n"
              "    vec4 oPts = vec4(uPointSize.x);\n"
              "    vec4 oD0 = vec4(1.0);\n"
              "    vec4 oD1 = vec4(0.0);\n";
        for (int t = 0; t < 8; ++t)
            vs << "    vec4 oT" << t << " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        vs << body.str();
        // The finished clip-space oPos is placed through the shared helper, and the colours are
        // clamped to 0-1 before they are interpolated.
        vs << "    " << glPositionFromClip("oPos") << "\n"
           << "    vDiffuse = clamp(oD0, 0.0, 1.0);\n"
              "    vSpecular = clamp(oD1, 0.0, 1.0);\n"
           << "    vFogDepth = " << (key.tableFog ? "oPos.w" : "oFog.x") << ";\n";
        for (int t = 0; t < 8; ++t)
            vs << "    vCoord" << t << " = oT" << t << ";\n";
        // The rasterizer clamps a shader's point size as the fixed-function one.
        vs << "    gl_PointSize = clamp(oPts.x, uPointSize.y, uPointSize.z);\n";
        vs << "}\n";
        return VertexShaderText{vs.str()};
    }

private:
    // Returns `nullopt_t`, so `return fail(...)` converts into any of the optional return types
    // used here.
    std::nullopt_t fail(const std::string& reason)
    {
        if (error_)
            *error_ = reason;
        return std::nullopt;
    }

    // Register `source` names, `offset` registers further on (the rows of a matrix).
    std::optional<std::string> registerName(const SourceParam& source, int offset)
    {
        // `offset` is nonzero only for matrix rows. For example, m4x4 reading c94 asks for c94 to
        // c97, and the row at offset 2 fails the check below.
        const int index = int(source.index) + offset;
        switch (source.type) {
        case RegisterType::Temp:
            if (index >= kTemps)
                return fail("matrix reaches past r11");
            return "r" + std::to_string(index);
        case RegisterType::Input:
            if (index >= kInputs)
                return fail("matrix reaches past v15");
            // Recording the read here is what makes `run` declare the attribute `v<index>`.
            inputsRead_ |= 1u << index;
            return "v" + std::to_string(index);
        case RegisterType::Const:
            // A relative index is checked at run time by `constAt`, so it has no compile-time
            // bound. It is refused when no earlier instruction, in program order, has written a0.
            if (source.relative) {
                if (!addressWritten_)
                    return fail("a0 read before it is written");
                usesRelative_ = true;
                return "constAt(a0 + " + std::to_string(index) + ")";
            }
            if (index >= kConstants)
                return fail("matrix reaches past c95");
            return "uVsConst[" + std::to_string(index) + "]";
        default:
            return fail("register cannot be read");
        }
    }

    std::optional<std::string> sourceText(const SourceParam& source, int offset = 0)
    {
        std::optional<std::string> text = registerName(source, offset);
        if (!text)
            return std::nullopt;
        // A swizzle is written as four letters, because `component(c)` yields a component index
        // 0-3. For example, a replicated x read of r1 becomes `r1.xxxx`.
        if (source.swizzle != shader::kIdentitySwizzle) {
            *text += '.';
            for (int c = 0; c < 4; ++c)
                *text += "xyzw"[source.component(c)];
        }
        // The parentheses keep `a - (-b)` from becoming `a --b`, which GLSL would read as a
        // decrement.
        if (source.modifier == shader::SourceModifier::Negate)
            *text = "(-" + *text + ")";
        return text;
    }

    std::optional<std::string> destName(const DestParam& dest)
    {
        switch (dest.type) {
        case RegisterType::Temp: return "r" + std::to_string(dest.index);
        case RegisterType::AttrOut: return "oD" + std::to_string(dest.index);
        case RegisterType::TexCrdOut: return "oT" + std::to_string(dest.index);
        case RegisterType::RastOut:
            // Any RastOut index other than position or fog names the point-size output.
            return dest.index == shader::kRastOutPosition ? "oPos"
                 : dest.index == shader::kRastOutFog ? "oFog" : "oPts";
        default: return fail("register cannot be written");
        }
    }

    // Rows of a matrix instruction: source 1 and the registers after it, each read with
    // source 1's swizzle and sign.
    std::optional<std::string> matrix(const Instruction& in, const std::string& s0, int rows,
                                      bool fourComponents)
    {
        // Rows past the matrix are filled with 0.0. For example, m3x2 gives `vec4(dot(s0.xyz,
        // c0.xyz), dot(s0.xyz, c1.xyz), 0.0, 0.0)`, and `emit` narrows the write mask so the zeros
        // are never stored.
        std::string result = "vec4(";
        for (int row = 0; row < 4; ++row) {
            if (row >= rows) {
                result += row == 3 ? "0.0" : "0.0, ";
                continue;
            }
            const std::optional<std::string> r = sourceText(in.sources[1], row);
            if (!r)
                return std::nullopt;
            result += fourComponents ? "dot(" + s0 + ", " + *r + ")"
                                     : "dot(" + s0 + ".xyz, " + *r + ".xyz)";
            if (row < 3)
                result += ", ";
        }
        return result + ")";
    }

    // vs.1.1 has one read port for constants and one for inputs: an instruction may name one
    // constant register (a matrix counts as its first) and one input register, each as often
    // as it likes.
    bool readPortsSuffice(const Instruction& in)
    {
        // Slot 0 holds the first constant seen and slot 1 the first input. The same register may
        // recur: `add r0, c1, c1` passes, while `add r0, c1, c2` fails. A relative and an absolute
        // read of the same index count as two registers.
        const SourceParam* seen[2] = {};
        for (const SourceParam& source : in.sources) {
            if (source.type != RegisterType::Const && source.type != RegisterType::Input)
                continue;
            const SourceParam*& first = seen[source.type == RegisterType::Const ? 0 : 1];
            if (first && (first->index != source.index || first->relative != source.relative)) {
                fail(source.type == RegisterType::Const ? "two constant registers in one instruction"
                                                        : "two input registers in one instruction");
                return false;
            }
            first = &source;
        }
        return true;
    }

    bool emit(const Instruction& in, std::ostringstream& out)
    {
        if (in.opcode == Opcode::Nop)
            return true;
        if (!readPortsSuffice(in))
            return false;
        std::string s[3];
        // Matrix rows are read separately; the others read each source once.
        const bool isMatrix = in.opcode >= Opcode::M4x4 && in.opcode <= Opcode::M3x2;
        // For a matrix, source 1 is left out here because `matrix` reads it once per row, at
        // increasing offsets.
        for (std::size_t i = 0; i < in.sources.size(); ++i) {
            if (isMatrix && i == 1)
                break;
            const std::optional<std::string> text = sourceText(in.sources[i]);
            if (!text)
                return false;
            s[i] = *text;
        }
        // The mask is copied so that the matrix opcodes can narrow it without touching the
        // instruction.
        std::uint8_t mask = in.dest.writeMask;
        std::string value;
        switch (in.opcode) {
        case Opcode::Mov: value = s[0]; break;
        case Opcode::Add: value = s[0] + " + " + s[1]; break;
        case Opcode::Sub: value = s[0] + " - " + s[1]; break;
        case Opcode::Mad: value = s[0] + " * " + s[1] + " + " + s[2]; break;
        case Opcode::Mul: value = s[0] + " * " + s[1]; break;
        // The scalar opcodes read the swizzled source's w. A replicated `r1.xxxx` thus yields
        // r1.x, and the vec4 spreads the result over every component the mask keeps.
        case Opcode::Rcp: value = "vec4(rcpD3D(" + s[0] + ".w))"; break;
        case Opcode::Rsq: value = "vec4(rsqD3D(" + s[0] + ".w))"; break;
        case Opcode::Dp3: value = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))"; break;
        case Opcode::Dp4: value = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
        case Opcode::Min: value = "min(" + s[0] + ", " + s[1] + ")"; break;
        case Opcode::Max: value = "max(" + s[0] + ", " + s[1] + ")"; break;
        // `lessThan` yields a bvec4, and the vec4 conversion turns it into 1.0 or 0.0 per
        // component.
        case Opcode::Slt: value = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
        case Opcode::Sge: value = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
        case Opcode::Exp: value = "vec4(exp2(" + s[0] + ".w))"; break;
        case Opcode::Log: value = "vec4(logD3D(" + s[0] + ".w))"; break;
        case Opcode::ExpP: value = "exppD3D(" + s[0] + ".w)"; break;
        case Opcode::LogP: value = "logpD3D(" + s[0] + ".w)"; break;
        case Opcode::Lit: value = "litD3D(" + s[0] + ")"; break;
        case Opcode::Dst:
            // Sets x to 1, y to the product of the two sources' y, z from source 0 and w from
            // source 1.
            value = "vec4(1.0, " + s[0] + ".y * " + s[1] + ".y, " + s[0] + ".z, " + s[1] + ".w)";
            break;
        case Opcode::Frc: value = s[0] + " - floor(" + s[0] + ")"; break;
        case Opcode::M4x4:
        case Opcode::M4x3:
        case Opcode::M3x4:
        case Opcode::M3x3:
        case Opcode::M3x2: {
            const bool four = in.opcode == Opcode::M4x4 || in.opcode == Opcode::M4x3;
            // M4x4 and M3x4 give 4 rows, M3x2 gives 2, and M4x3 and M3x3 give 3. The "4" forms
            // take four-component dot products; the "3" forms take xyz only.
            const int rows = in.opcode == Opcode::M4x4 || in.opcode == Opcode::M3x4 ? 4
                           : in.opcode == Opcode::M3x2 ? 2 : 3;
            const std::optional<std::string> m = matrix(in, s[0], rows, four);
            if (!m)
                return false;
            value = *m;
            // For example, with 3 rows the mask is limited to 0b0111, so `m3x3 r0, ...` leaves
            // r0.w as it was.
            mask &= std::uint8_t((1u << rows) - 1);  // rows past the matrix are not written
            break;
        }
        default:
            fail("opcode not in vertex shader 1.1");
            return false;
        }

        if (in.dest.type == RegisterType::AddrOrTexture) {
            // a0 takes the x value rounded to the nearest integer, as the address register
            // rule says (halves round up).
            if (in.opcode != Opcode::Mov || mask != 1) {
                fail("a0 is written only by mov a0.x");
                return false;
            }
            // Adding 0.5 then taking the floor gives 1.5 to 2, -1.5 to -1 and 2.4 to 2.
            out << "    a0 = int(floor((" << value << ").x + 0.5));\n";
            addressWritten_ = true;
            return true;
        }
        const std::optional<std::string> dest = destName(in.dest);
        if (!dest)
            return false;
        std::string components;
        // Each set mask bit adds its letter in xyzw order. An empty mask writes nothing.
        for (int c = 0; c < 4; ++c)
            if (mask & (1u << c))
                components += "xyzw"[c];
        if (components.empty())
            return true;
        out << "    " << *dest;
        // A full mask is written without a swizzle; a partial one uses the same swizzle on both
        // sides. For example, mask 0b0101 gives `r0.xz = (value).xz;`.
        if (components != "xyzw")
            out << "." << components;
        out << " = (" << value << ")";
        if (components != "xyzw")
            out << "." << components;
        out << ";\n";
        return true;
    }

    const shader::Program& program_;
    std::string* error_;
    // Bit n is set by `registerName` when v<n> is read; `run` reads it to declare attributes.
    unsigned inputsRead_ = 0;
    bool usesRelative_ = false;
    // Set by `emit` on `mov a0.x`. `registerName` reads it to refuse earlier relative reads, and
    // `run` reads it to declare a0.
    bool addressWritten_ = false;
};

}  // namespace

std::optional<VertexShaderText> translateVertexShader(const shader::Program& program,
                                                      const VertexShaderKey& key,
                                                      std::string* error)
{
    return Translator(program, error).run(key);
}

}  // namespace d3d8
