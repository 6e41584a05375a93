/*
 * Lists pixel-shader programs, each with the colour it should leave at the test pixel of the fixed
 * scene described below. The programs fall into groups: arithmetic, result modifiers and register
 * range, source modifiers and masks, ps.1.1-1.3 texture addressing, and ps.1.4. Each PixelCase
 * carries its token stream, the expected A8R8G8B8 value, and whether stage 3 needs the cube
 * texture. The test draws each entry, reads one pixel and compares it. An expected value of
 * kKilled means the shader discarded the pixel, so the target keeps its clear colour.
 */
#pragma once
// Pixel shaders with colours worked out by hand, for one fixed scene (pixel_shader_test.cpp
// sets it up):
//   v0 = 0xCC336699 (0.2, 0.4, 0.6, 0.8)       v1 = 0x40FF8000
//   c0 = (1, 0.5, 0.25, 1)   c1 = (0.25, 0.25, 0.25, 0.5)   c2 = (-0.5, 0.75, 2, -1)
//   c3 = (0.6, 0.4, 0.5, 0.3)   c4 = (0, 0, 1, 0)
//   coordinates: set0 (0.25, 0.25, 0.5, 1)   set1 (0.25, 0.25, 0, 1)
//                set2 (0.5, 1, 1, -1)        set3 (-0.75, 0, 2, -1)
//   stage 0: solid 0xC0C04020 (0.753, 0.251, 0.125, 0.753)
//   stages 1, 2 (and 3 unless a cube is asked for): 2x2 quadrants, point sampled:
//            red (u, v < 0.5), green (u >= 0.5), blue (v >= 0.5), 0x80FFFFFF (both)
//   cube on stage 3: +X red, -X cyan, +Y green, -Y magenta, +Z blue, -Z yellow
//   bump matrix of stages 0 and 1: M00 = 0.5, others 0; stage 1 luminance scale 1, offset 0.25
#include <vector>

#include "tests/unit/platform/d3d8/pixel_shader_tokens.h"

namespace pstok {

// Must differ from every colour a listed shader writes at the test pixel; otherwise a discarded
// pixel could not be told apart from a drawn one.
constexpr DWORD kKilled = 0x12345678;  // the target's clear colour: the pixel was discarded

// One table entry: a name shown on failure, the complete token stream, and the expected A8R8G8B8
// colour at the test pixel.
struct PixelCase {
    const char* name;
    // The whole program, from version token to end token, passed as it stands to
    // CreatePixelShader.
    Tokens tokens;
    // Compared within colourNear's tolerance, except kKilled cases, which rely on the clear colour
    // surviving.
    DWORD expected;
    // Set only by the cube cases; when true the test binds the cube texture to stage 3 instead of
    // the quadrants.
    bool cubeOnStage3 = false;
};

// Builds a new vector on each call. Each expected colour follows from the scene's values, with
// every written channel clamped to [0, 1] and rounded to 8 bits. For "add", v0 + c1 = (0.45, 0.65,
// 0.85, 1.3), stored as 0x73, 0xA6, 0xD9 and alpha 0xFF. For "sub", c0 - v0 has blue -0.35, stored
// as 0. For "dp3", the result is 0.2 + 0.2 + 0.15 = 0.55, 0x8C, in all four channels.
inline std::vector<PixelCase> pixelCases()
{
    using O = Opcode;
    using M = SourceModifier;
    // More worked values. "registers hold [-8, 8]": c0 * c0 * 8 = (8, 2, 0.5, 8); times c0 and 8
    // this gives (64, 8, 1, 64), clamped to (8, 8, 1, 8); times c1 and divided by 8 it gives
    // (0.25, 0.25, 0.031, 0.5), which is 0x80404008. "co-issue": the alpha add reads r0.b before
    // the paired mul writes it, so alpha is 0.6 + 0.5, clamped to 0xFF, not 0.15 + 0.5. "cmp"
    // takes c0 where c2 is at least 0 (green, blue) and v0 elsewhere, giving 0xCC338040.
    return {
        // Arithmetic.
        {"mov", ps(1, {op(O::Mov, {rD(0), v(0)})}), 0xCC336699},
        {"mov v1 after nop", ps(1, {op(O::Nop), op(O::Mov, {rD(0), v(1)})}), 0x40FF8000},
        {"add", ps(1, {op(O::Add, {rD(0), v(0), c(1)})}), 0xFF73A6D9},
        {"sub", ps(1, {op(O::Sub, {rD(0), c(0), v(0)})}), 0x33CC1A00},
        {"mul", ps(1, {op(O::Mul, {rD(0), v(0), c(0)})}), 0xCC333326},
        {"mad", ps(1, {op(O::Mad, {rD(0), v(0), c(0), c(1)})}), 0xFF737366},
        {"lrp", ps(1, {op(O::Lrp, {rD(0), c(1), c(0), v(0)})}), 0xE6666C83},
        {"dp3 replicates to alpha", ps(1, {op(O::Dp3, {rD(0), v(0), c(0)})}), 0x8C8C8C8C},
        {"dp4", ps(2, {op(O::Dp4, {rD(0), v(0), c(1)})}), 0xB3B3B3B3},
        {"cnd r0.a not above 0.5", ps(1, {op(O::Mov, {rD(0), c(1)}), op(O::Cnd, {rD(0), r(0, kAaaa), c(0), v(0)})}),
         0xCC336699},
        {"cnd r0.a above 0.5", ps(1, {op(O::Mov, {rD(0), c(0)}), op(O::Cnd, {rD(0), r(0, kAaaa), c(0), v(0)})}),
         0xFFFF8040},
        {"cnd per component in 1.4", ps(4, {op(O::Cnd, {rD(0), c(3), c(0), v(0)})}), 0xCCFF6699},
        {"cmp", ps(2, {op(O::Cmp, {rD(0), c(2), c(0), v(0)})}), 0xCC338040},
        {"def", ps(1, {def(5, 0.5f, 0.25f, 0.75f, 1.0f), op(O::Mov, {rD(0), c(5)})}), 0xFF8040BF},
        {"constants read as [-1, 1]", ps(1, {op(O::Mov, {rD(0, kRgba, shift(-1)), c(2)})}), 0x00006080},
        // Result modifiers and the register range.
        {"_x2", ps(1, {op(O::Add, {rD(0, kRgba, shift(1)), v(0), c(1)})}), 0xFFE5FFFF},
        {"_x4", ps(1, {op(O::Mul, {rD(0, kRgba, shift(2)), v(0), c(1)})}), 0xFF336699},
        {"_d2", ps(1, {op(O::Mov, {rD(0, kRgba, shift(-1)), v(0)})}), 0x661A334D},
        {"_x8 in 1.4", ps(4, {op(O::Mul, {rD(0, kRgba, shift(3)), v(0), c(1)})}), 0xFF66CCFF},
        {"_d8 in 1.4", ps(4, {op(O::Mov, {rD(0, kRgba, shift(-3)), c(0)})}), 0x20201008},
        {"_sat", ps(1, {op(O::Mov, {rD(1, kRgba, kSat), c(2)}), op(O::Add, {rD(0), r(1), v(0)})}), 0xCC33FFFF},
        {"registers hold [-8, 8]",
         ps(4, {op(O::Mul, {rD(1, kRgba, shift(3)), c(0), c(0)}), op(O::Mul, {rD(1, kRgba, shift(3)), r(1), c(0)}),
                op(O::Mul, {rD(0, kRgba, shift(-3)), r(1), c(1)})}),
         0x80404008},
        // Source modifiers, selectors and write masks.
        {"negate", ps(1, {op(O::Add, {rD(0), v(0), c(0, kXyzw, M::Negate)})}), 0x00000059},
        {"_bias", ps(1, {op(O::Mov, {rD(0), v(0, kXyzw, M::Bias)})}), 0x4C00001A},
        {"-_bias", ps(1, {op(O::Add, {rD(0), v(0, kXyzw, M::BiasNegate), c(1)})}), 0x338C5926},
        {"1-", ps(1, {op(O::Mov, {rD(0), v(0, kXyzw, M::Complement)})}), 0x33CC9966},
        {"_bx2", ps(1, {op(O::Add, {rD(0), v(0, kXyzw, M::Sign), c(1)})}), 0xFF000D73},
        {"-_bx2", ps(1, {op(O::Add, {rD(0), v(0, kXyzw, M::SignNegate), c(1)})}), 0x00D9730D},
        {"_x2 source in 1.4", ps(4, {op(O::Add, {rD(0), v(0, kXyzw, M::X2), c(1, kXyzw, M::Negate)})}), 0xFF268CF2},
        {"alpha replicate", ps(1, {op(O::Mov, {rD(0), v(0, kAaaa)})}), 0xCCCCCCCC},
        {"blue replicate", ps(1, {op(O::Mov, {rD(0), v(0, kBbbb)})}), 0x99999999},
        {"swizzle in 1.4", ps(4, {op(O::Mov, {rD(0), v(0, kWzyx)})}), 0x33CC9966},
        {"write mask", ps(1, {op(O::Mov, {rD(0), v(0)}), op(O::Mov, {rD(0, kG), c(0)})}), 0xCC338099},
        {"co-issue reads before writing",
         ps(1, {op(O::Mov, {rD(0), v(0)}), op(O::Mul, {rD(0, kRgb), r(0), c(1)}),
                co(O::Add, {rD(0, kA), r(0, kBbbb), c(1)})}),
         0xFF0D1A26},
        // ps.1.1-1.3 texture addressing.
        {"tex", ps(1, {op(O::Tex, {tD(0)}), op(O::Mov, {rD(0), t(0)})}), 0xC0C04020},
        {"texcoord", ps(1, {op(O::TexCoord, {tD(0)}), op(O::Mov, {rD(0), t(0)})}), 0xFF404080},
        {"texcoord clamps to [0, 1]", ps(1, {op(O::TexCoord, {tD(3)}), op(O::Mov, {rD(0), t(3)})}), 0xFF0000FF},
        {"texkill keeps", ps(1, {op(O::TexKill, {tD(1)}), op(O::Mov, {rD(0), v(0)})}), 0xCC336699},
        {"texkill discards", ps(1, {op(O::TexKill, {tD(3)}), op(O::Mov, {rD(0), v(0)})}), kKilled},
        {"texbem", ps(1, {op(O::Tex, {tD(0)}), op(O::TexBem, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}), 0xFF00FF00},
        {"texbeml", ps(1, {op(O::Tex, {tD(0)}), op(O::TexBemL, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0x60006000},
        {"texreg2ar", ps(1, {op(O::Tex, {tD(0)}), op(O::TexReg2AR, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0x80FFFFFF},
        {"texreg2gb", ps(1, {op(O::Tex, {tD(0)}), op(O::TexReg2GB, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0xFFFF0000},
        {"texreg2rgb", ps(2, {op(O::Tex, {tD(0)}), op(O::TexReg2RGB, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0xFF00FF00},
        {"texdp3", ps(2, {op(O::Tex, {tD(0)}), op(O::TexDp3, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0x40404040},
        {"texdp3tex", ps(2, {op(O::Tex, {tD(0)}), op(O::TexDp3Tex, {tD(1), t(0)}), op(O::Mov, {rD(0), t(1)})}),
         0xFFFF0000},
        {"texm3x2tex",
         ps(1, {op(O::Tex, {tD(0)}), op(O::TexM3x2Pad, {tD(1), t(0)}), op(O::TexM3x2Tex, {tD(2), t(0)}),
                op(O::Mov, {rD(0), t(2)})}),
         0xFF0000FF},
        {"texm3x3 keeps the signed vector",
         ps(2, {op(O::Tex, {tD(0)}), op(O::TexM3x3Pad, {tD(1), t(0)}), op(O::TexM3x3Pad, {tD(2), t(0)}),
                op(O::TexM3x3, {tD(3), t(0)}), op(O::Mad, {rD(0), t(3), c(1), c(1)})}),
         0xFF50702C},
        {"texm3x3tex",
         ps(1, {op(O::Tex, {tD(0)}), op(O::TexM3x3Pad, {tD(1), t(0)}), op(O::TexM3x3Pad, {tD(2), t(0)}),
                op(O::TexM3x3Tex, {tD(3), t(0)}), op(O::Mov, {rD(0), t(3)})}),
         0xFF00FF00, true},
        {"texm3x3spec",
         ps(1, {op(O::Tex, {tD(0)}), op(O::TexM3x3Pad, {tD(1), t(0)}), op(O::TexM3x3Pad, {tD(2), t(0)}),
                op(O::TexM3x3Spec, {tD(3), t(0), c(4)}), op(O::Mov, {rD(0), t(3)})}),
         0xFFFFFF00, true},
        {"texm3x3vspec",
         ps(1, {op(O::Tex, {tD(0)}), op(O::TexM3x3Pad, {tD(1), t(0)}), op(O::TexM3x3Pad, {tD(2), t(0)}),
                op(O::TexM3x3VSpec, {tD(3), t(0)}), op(O::Mov, {rD(0), t(3)})}),
         0xFF0000FF, true},
        // ps.1.4.
        {"texld", ps(4, {op(O::Tex, {rD(0), t(0)})}), 0xC0C04020},
        {"texld samples the destination's stage", ps(4, {op(O::Tex, {rD(2), t(1)}), op(O::Mov, {rD(0), r(2)})}),
         0xFFFF0000},
        {"texld of a cube", ps(4, {op(O::Tex, {rD(3), t(0)}), op(O::Mov, {rD(0), r(3)})}), 0xFF0000FF, true},
        {"texld _dz", ps(4, {op(O::Tex, {rD(1), t(3, kXyzw, M::DivideZ)}), op(O::Mov, {rD(0), r(1)})}),
         0xFF00FF00},
        {"texcrd _dw is not clamped to [0, 1]",
         ps(4, {op(O::TexCoord, {rD(0, kRg), t(2, kXyww, M::DivideW)}), op(O::Mov, {rD(0, kB), c(1)}),
                op(O::Mov, {rD(0, kA), c(0)}), op(O::Add, {rD(0, kRg), r(0), c(0)})}),
         0xFF800040},
        {"bem and a dependent texld in phase 2",
         ps(4, {op(O::Mov, {rD(0), c(1)}), op(O::Bem, {rD(0, kRg), c(1), c(0)}), op(O::Phase),
                op(O::Tex, {rD(1), r(0)}), op(O::Mov, {rD(0), r(1)})}),
         0xFF00FF00},
        {"texkill of a coordinate in 1.4", ps(4, {op(O::TexKill, {tD(3)}), op(O::Mov, {rD(0), v(0)})}), kKilled},
        {"texkill of a register in phase 2",
         ps(4, {op(O::Mov, {rD(0), c(2)}), op(O::Phase), op(O::TexKill, {rD(0)}), op(O::Mov, {rD(0), v(0)})}),
         kKilled},
    };
}

}  // namespace pstok
