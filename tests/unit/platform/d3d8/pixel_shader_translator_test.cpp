/*
 * Checks that the pixel shader translator refuses token streams that break a ps.1.x version's
 * rules. Each case is built with the pstok helpers and goes through the local translate helper,
 * which chains tok::decode and d3d8::translatePixelShader, so a refusal at either stage counts.
 * The cases cover a non-pixel version token, reads of registers before they are loaded or written,
 * texture-instruction order and the texm3x2/texm3x3 pad sequences, modifiers not allowed at a
 * version, co-issue pairing, limits on constant and t-register reads in one instruction, and the
 * 1.4 phase rules.
 */
#include "platform/d3d8/pixel_shader_translator.h"

#include <gtest/gtest.h>

#include "tests/unit/platform/d3d8/pixel_shader_tokens.h"

namespace {

using namespace pstok;

// Both stages share one error string, so the caller sees whichever stage refused; a decode failure
// returns nullopt without ever reaching the translator.
std::optional<std::string> translate(const Tokens& tokens, std::string* error)
{
    // The count is in DWORDs and covers the whole stream, version token and end token included.
    const auto program = tok::decode(tokens.data(), tokens.size(), error);
    if (!program)
        return std::nullopt;
    // Every case passes the same default-constructed FfpKey, so the outcome depends only on the
    // tokens.
    return d3d8::translatePixelShader(*program, d3d8::FfpKey{}, error);
}

TEST(PixelShaderTranslator, RefusesProgramsThatBreakTheVersionsRules)
{
    // `what` labels the case in failure output; `tokens` is a complete stream. Most are built with
    // ps(), but the first is written by hand so its version token can differ from the 0xFFFF01xx
    // prefix that ps() always emits. Example: "alpha read where only rgb was written" writes r0
    // with mask kRgb (7), then reads r0 with swizzle kAaaa (0xFF), which selects only the w
    // component, and w was never written.
    const struct {
        const char* what;
        Tokens tokens;
    } cases[] = {
        {"vertex shader", {0xFFFE0101u, tok::kEndToken}},
        {"t1 read before it is loaded", ps(1, {op(Opcode::Mov, {rD(0), t(1)})})},
        {"r1 read before it is written", ps(1, {op(Opcode::Mov, {rD(0), r(1)})})},
        {"alpha read where only rgb was written",
         ps(1, {op(Opcode::Mov, {rD(0, kRgb), v(0)}), op(Opcode::Mov, {rD(1), r(0, kAaaa)})})},
        {"texture instruction after arithmetic",
         ps(1, {op(Opcode::Mov, {rD(0), v(0)}), op(Opcode::Tex, {tD(0)})})},
        {"texbem from a later register",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexBem, {tD(1), t(2)})})},
        {"texbem from an unloaded register", ps(1, {op(Opcode::TexBem, {tD(1), t(0)})})},
        {"texm3x3tex without its pads",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x3Tex, {tD(3), t(0)})})},
        {"texm3x3 pad interrupted",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x3Pad, {tD(1), t(0)}),
                op(Opcode::Tex, {tD(2)})})},
        {"texm3x2pad finished by texm3x3tex",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x2Pad, {tD(1), t(0)}),
                op(Opcode::TexM3x3Tex, {tD(2), t(0)})})},
        {"texm3x3 rows out of order",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x3Pad, {tD(1), t(0)}),
                op(Opcode::TexM3x3Pad, {tD(3), t(0)}), op(Opcode::TexM3x3Tex, {tD(2), t(0)})})},
        {"texm3x2 rows from different sources",
         ps(2, {op(Opcode::Tex, {tD(0)}), op(Opcode::Tex, {tD(1)}),
                op(Opcode::TexM3x2Pad, {tD(2), t(0)}), op(Opcode::TexM3x2Tex, {tD(3), t(1)})})},
        {"texm3x3 sequence left open",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x3Pad, {tD(1), t(0)}),
                op(Opcode::TexM3x3Pad, {tD(2), t(0)})})},
        {"pad register read",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x2Pad, {tD(1), t(0)}),
                op(Opcode::TexM3x2Tex, {tD(2), t(0)}), op(Opcode::Mov, {rD(0), t(1)})})},
        {"register read after texm3x2depth",
         ps(3, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x2Pad, {tD(1), t(0)}),
                op(Opcode::TexM3x2Depth, {tD(2), t(0)}), op(Opcode::Mov, {rD(0), t(2)})})},
        {"cnd condition other than r0.a",
         ps(1, {op(Opcode::Mov, {rD(1), v(0)}),
                op(Opcode::Cnd, {rD(0), r(1, kAaaa), v(0), v(1)})})},
        {"_x8 before 1.4", ps(1, {op(Opcode::Mov, {rD(0, kRgba, shift(3)), v(0)})})},
        {"_d4 before 1.4", ps(3, {op(Opcode::Mov, {rD(0, kRgba, shift(-2)), v(0)})})},
        {"_x2 source before 1.4", ps(1, {op(Opcode::Mov, {rD(0), v(0, kXyzw, SourceModifier::X2)})})},
        {"result modifier on tex", ps(1, {op(Opcode::Tex, {tD(0) | kSat})})},
        {"co-issue without a first instruction", ps(1, {co(Opcode::Mov, {rD(0, kA), v(0)})})},
        {"three co-issued", ps(1, {op(Opcode::Mov, {rD(0, kRgb), v(0)}), co(Opcode::Mov, {rD(0, kA), v(0)}),
                                   co(Opcode::Mov, {rD(1, kA), v(0)})})},
        {"co-issued writes overlap",
         ps(1, {op(Opcode::Mov, {rD(0), v(0)}), co(Opcode::Mov, {rD(0, kA), v(1)})})},
        {"co-issued texture instruction", ps(1, {op(Opcode::Mov, {rD(0), v(0)}), co(Opcode::Tex, {tD(0)})})},
        {"three constants in one instruction", ps(1, {op(Opcode::Mad, {rD(0), c(0), c(1), c(2)})})},
        {"three t registers in ps.1.1",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::Tex, {tD(1)}), op(Opcode::Tex, {tD(2)}),
                op(Opcode::Mad, {rD(0), t(0), t(1), t(2)})})},
        {"co-issued pair reading four constants",
         ps(1, {op(Opcode::Mul, {rD(0, kRgb), c(0), c(1)}), co(Opcode::Add, {rD(0, kA), c(2), c(3)})})},
        {"1.4 t register in arithmetic", ps(4, {op(Opcode::Mov, {rD(0), t(0)})})},
        {"1.4 v0 in phase 1",
         ps(4, {op(Opcode::Mov, {rD(0), v(0)}), op(Opcode::Phase), op(Opcode::Mov, {rD(0), r(0)})})},
        {"1.4 texld from r in phase 1",
         ps(4, {op(Opcode::Tex, {rD(0), t(0)}), op(Opcode::Tex, {rD(1), r(0)}), op(Opcode::Phase)})},
        {"1.4 texld reading .yxz", ps(4, {op(Opcode::Tex, {rD(0), t(0, 0xE1)})})},
        {"1.4 bem in phase 2", ps(4, {op(Opcode::Mov, {rD(0), c(0)}), op(Opcode::Bem, {rD(1, kRg), r(0), r(0)})})},
        {"1.4 bem writing rgb",
         ps(4, {op(Opcode::Mov, {rD(0), c(0)}), op(Opcode::Bem, {rD(1, kRgb), r(0), r(0)}),
                op(Opcode::Phase)})},
        {"1.4 second phase marker", ps(4, {op(Opcode::Phase), op(Opcode::Phase)})},
        {"1.4 alpha lost at the phase marker",
         ps(4, {op(Opcode::Mov, {rD(0), c(0)}), op(Opcode::Phase), op(Opcode::Mov, {rD(1), r(0)})})},
        {"1.4 texcrd leaves alpha undefined",
         ps(4, {op(Opcode::TexCoord, {rD(0), t(0)}), op(Opcode::Mov, {rD(1), r(0, kAaaa)})})},
        {"1.4 texdepth on r4",
         ps(4, {op(Opcode::Phase), op(Opcode::TexDepth, {rD(4)})})},
        {"1.4 r5 used after texdepth",
         ps(4, {op(Opcode::Mov, {rD(5), c(0)}), op(Opcode::Phase), op(Opcode::TexDepth, {rD(5)}),
                op(Opcode::Mov, {rD(0), r(5)})})},
        {"1.4 _dz on an arithmetic source",
         ps(4, {op(Opcode::Mov, {rD(0), c(0, kXyzw, SourceModifier::DivideZ)})})},
    };
    // A fresh string for each case keeps a message left by an earlier case from satisfying the
    // second expectation.
    for (const auto& c : cases) {
        std::string error;
        // The optional converts to false only when it is empty, i.e. the program was refused; `<<
        // c.what` names the failing case.
        EXPECT_FALSE(translate(c.tokens, &error)) << c.what;
        // A refusal must also explain itself, so an empty message counts as a failure even when no
        // program came back.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
