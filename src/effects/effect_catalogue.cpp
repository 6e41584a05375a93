/*
 * Declares, as constant tables, each effect kind's parameters in argument order and one catalogue
 * entry per kind with a summary and an example timeline line, and looks kinds up by name.
 * readParameters in the header finds a kind here, then walks its parameter array. For each
 * position it calls the declared field accessor to locate the member inside a Parameters structure
 * and passes that member to storeParameter, which writes the argument in the form's way. The
 * blend-mode macro is spliced into several meanings and is undefined after the last table that
 * uses it.
 */
#include "effects/effect_catalogue.h"

#include "effects/effect_parameters.h"

#include <algorithm>

// Each kind's parameters in the order the Animate gives them, each filling the field of the
// kind's structure that its effect reads; the meanings follow what the effect's render does
// with them.
namespace {

using F = ParameterForm;

// How the alpha form of the blend-mode table combines a source with the picture beneath,
// the source weighted by its opacity a (overlay.cpp).
#define LF_ALPHA_BLEND_MODES                                                                      \
    "1 add (beneath + a x source), 2 blend (a x source + (1 - a) x beneath), 3 subtract the "    \
    "source (beneath - a x source), 4 subtract the picture beneath (a x source - beneath), "     \
    "5 lay over (source + (1 - a) x beneath), 6 replace (a x source, the picture beneath is "    \
    "dropped)"

// An entry's index in the array is the argument position readParameters passes to argumentAt, so
// reordering entries changes which argument fills which field. declareParameter rejects at compile
// time a member whose type is not the form's ParameterField.
constexpr EffectParameter sceneParameters[] = {
    declareParameter<&SceneParameters::scene, F::SceneName>("scene",
        "the scene file's name as a key of the scene list, scenes.json (e.g. \"hall.scn\"), exact and "
        "case-sensitive; "
        "an unknown name stops the show at start-up"),
    declareParameter<&SceneParameters::camera, F::Integer>("camera",
        "index of the scene's camera to look through, from 0; an index the scene lacks means camera 0"),
};

// Three positions: source picture, intermediate target, radius controller. A missing argument
// arrives as an empty one, so the radius controller then reads empty text.
constexpr EffectParameter blurParameters[] = {
    declareParameter<&BlurParameters::source, F::PictureName>("source",
        "the picture to blur: a name of the texture list, or \"<Target N>\" for render target N (1-4); "
        "an unknown name draws nothing"),
    declareParameter<&BlurParameters::intermediateTarget, F::RenderTarget>("intermediate target",
        "render target 1-4 (of targets.json) that holds the horizontal pass; best the size of the "
        "effect's target; 0 is wrong: the pass would land on the screen and the vertical pass "
        "would read nothing"),
    declareParameter<&BlurParameters::radius, F::Controller>("radius",
        "the distance between neighbouring taps in pixels over the effect's elapsed time, so the blur "
        "reaches 4 x radius to either side (1-2 is soft; 6 smears a 320 x 180 picture to blobs); 0 or "
        "less draws a plain copy of the source"),
};

// The order source, mode, opacity is the same order of argumentAt indices (0, 1, 2) that the
// CrossFade effect's constructor reads directly, so the two must move together. The range 1-6 only
// documents the values. storeParameter copies the integer unchecked, so 0 or 7 still reaches the
// effect.
constexpr EffectParameter crossFadeParameters[] = {
    declareParameter<&CrossFadeParameters::sourceTarget, F::RenderTarget>("source target",
        "render target 1-4 (of targets.json) whose picture is laid over the effect's target, "
        "stretched over its whole viewport"),
    declareParameter<&CrossFadeParameters::blendMode, F::Integer>("blend mode",
        "how the source meets the picture beneath, with opacity a: " LF_ALPHA_BLEND_MODES
        "; 0 or above 6 keeps whatever blending the frame last set, so use 1-6",
        {.range = IntegerRange{1, 6}}),
    declareParameter<&CrossFadeParameters::opacity, F::Controller>("opacity",
        "opacity a over the effect's elapsed time, clamped to 0.0-1.0: 0 leaves the picture beneath, "
        "1 the full source"),
};

// Nine positions, matching the indices DeformTarget's constructor reads: 0 source, 1 mode, 2
// columns, 3 scale, 4 amplitude, 5 period, 6 wavelength, 7 phase x, 8 phase y. The row rule quoted
// for columns is deformGridRows: 3 columns on 640 x 480 give 3 ÷ 1.333 = 2.25, so 2 rows. On 16:9,
// 3 columns give 1.69, so 1 row, which is too few; 4 give 2.25, so 2 rows. The range gives only a
// lowest value; its highest stays at the int32 maximum.
constexpr EffectParameter deformTargetParameters[] = {
    declareParameter<&DeformTargetParameters::sourceTarget, F::RenderTarget>("source target",
        "render target 1-4 (of targets.json) whose picture is redrawn through the grid"),
    declareParameter<&DeformTargetParameters::mode, F::Integer>("mode",
        "0 waves (sideways and up-down sine waves), 1 ripple (rings from the centre), 2 twirl "
        "(turns the centre, edges fixed), 3 lens (bulges the centre); any other value draws the grid "
        "undeformed"),
    declareParameter<&DeformTargetParameters::columns, F::Integer>("columns",
        "grid vertices per row; the rows are the columns divided by the target's aspect, rounded down "
        "(16 columns on 640 x 480 give 11 rows), and the grid draws nothing with fewer than 2 columns "
        "or rows (so at least 3 columns on a 4:3 picture, 4 on 16:9) or above 65 536 vertices; more "
        "columns, smoother curves",
        {.range = IntegerRange{2}}),
    declareParameter<&DeformTargetParameters::scale, F::Float>("scale",
        "multiplies the amplitude curve into the amplitude"),
    declareParameter<&DeformTargetParameters::amplitude, F::Controller>("amplitude",
        "amplitude over elapsed time, times scale: for waves, ripple and lens a displacement in "
        "viewport widths (0.01 is gentle; 0 leaves the picture undistorted), for the twirl the turn "
        "of the centre in degrees"),
    declareParameter<&DeformTargetParameters::period, F::Integer>("period",
        "milliseconds per full cycle of the waves' and ripple's movement; not 0"),
    declareParameter<&DeformTargetParameters::wavelength, F::Float>("wavelength",
        "length of one wave as a fraction of the viewport (1.0 about one wave across the picture); not 0"),
    declareParameter<&DeformTargetParameters::phaseX, F::Float>("phase x",
        "phase added to the sideways wave, in radians (mode 0)"),
    declareParameter<&DeformTargetParameters::phaseY, F::Float>("phase y",
        "phase added to the up-down wave, in radians (mode 0)"),
};

// The colour is stored as the argument's integer bits; visibility is a controller read from text.
constexpr EffectParameter fadeParameters[] = {
    declareParameter<&FadeParameters::colour, F::Colour>("colour",
        "the flat colour as 0xRRGGBB; keep the top byte 0"),
    declareParameter<&FadeParameters::visibility, F::Controller>("visibility",
        "how much of the picture beneath shows over the effect's elapsed time, clamped to 0.0-1.0: "
        "0 only the colour, 0.5 half and half, 1 the picture unchanged"),
};

// The only parameter is the colour; readParameters fills just that one field.
constexpr EffectParameter frameParameters[] = {
    declareParameter<&FrameParameters::colour, F::Colour>("colour",
        "outline colour as 0xAARRGGBB; the alpha byte has no effect"),
};

// Its range starts at 0, not 1: 0 is the opaque mode, which the other blend-mode parameters lack.
constexpr EffectParameter imageParameters[] = {
    declareParameter<&ImageParameters::picture, F::PictureName>("picture",
        "a name of the texture list, or \"<Target N>\" for render target N (the whole texture is "
        "stretched); an unknown name draws an untextured quad"),
    declareParameter<&ImageParameters::blendMode, F::Integer>("blend mode",
        "0 opaque (the picture replaces what is beneath; opacity unused), or with opacity "
        "a: " LF_ALPHA_BLEND_MODES,
        {.range = IntegerRange{0, 6}}),
    declareParameter<&ImageParameters::opacity, F::Controller>("opacity",
        "opacity a over the effect's elapsed time, clamped to 0.0-1.0: 0 draws nothing, 1 the "
        "picture weighted by its own alpha; read only when the blend mode is not 0"),
};

// Eight positions; the three picture-position controllers and the spin are each read from their
// own text argument.
constexpr EffectParameter radialBlurParameters[] = {
    declareParameter<&RadialBlurParameters::picture, F::PictureName>("picture",
        "a name of the texture list, or \"<Target N>\" for render target N (then only its picture "
        "area is used)"),
    declareParameter<&RadialBlurParameters::blendMode, F::Integer>("blend mode",
        "how the copies combine, the modes 1-6 of Image and CrossFade but each copy weighted by its "
        "own colour instead of an opacity (1 add brightens with each copy); 0 or above 6 keeps "
        "whatever blending the frame last set",
        {.range = IntegerRange{1, 6}}),
    declareParameter<&RadialBlurParameters::blendFirst, F::Integer>("blend first",
        "1: the first, unzoomed copy is blended over the target too; 0: it replaces the target's "
        "picture"),
    declareParameter<&RadialBlurParameters::copies, F::Integer>("copies",
        "number of copies, from 1 (only the unzoomed one); 6-10 give a smooth blur"),
    declareParameter<&RadialBlurParameters::zoom, F::Controller>("zoom",
        "zoom of the last copy over elapsed time: 1.0 none, above 1 magnified towards the centre, "
        "below 1 shrunk; the copies between are spaced evenly"),
    declareParameter<&RadialBlurParameters::centreX, F::Controller>("centre x",
        "centre of zoom and spin across the picture over elapsed time, 0.0-1.0 (0.5 the middle)"),
    declareParameter<&RadialBlurParameters::centreY, F::Controller>("centre y",
        "centre of zoom and spin down the picture over elapsed time, 0.0-1.0 (0.5 the middle)"),
    declareParameter<&RadialBlurParameters::spin, F::Controller>("spin",
        "turn of the last copy in degrees over elapsed time; 0 a plain zoom blur; on a target that "
        "is not square the turn also stretches the copies, by the square of the target's aspect"),
};

// The third position is declared only so that the argument count and positions stay as the
// timeline gives them; it still fills a field.
constexpr EffectParameter scrollParameters[] = {
    declareParameter<&ScrollParameters::textFile, F::FileName>("text file",
        "a text file of the show in Windows-1250 (UTF-8 accents come out as other letters), lines "
        "ended by CR, LF or CR LF, each centred; the first Scroll to name a file takes it, so a file "
        "serves one Scroll only: a second Scroll naming it shows nothing, as does a missing file"),
    declareParameter<&ScrollParameters::speed, F::Integer>("speed",
        "scroll speed in page pixels per second; a page is 512 pixels high and about one page fills "
        "the view"),
    declareParameter<&ScrollParameters::unused, F::Integer>("unused", "kept but without effect; write 0"),
};

// mayBeEmpty marks "" as the value meaning no mask, so the tools do not report the empty text as a
// missing picture name.
constexpr EffectParameter stencilWorksParameters[] = {
    declareParameter<&StencilWorksParameters::mode, F::Integer>("mode",
        "the stencil test left for the channels drawn after it in the frame: 0 none; 1 they draw "
        "only where pixels are unmarked, 2 only where marked; 3 what they draw becomes marked, "
        "4 unmarked, 5 toggled. With a mask and a mode other than 0 the marks are first set from "
        "it, marked where the mask's alpha is below the threshold, so 1 shows where the mask "
        "reaches the threshold and 2 where it does not; without a mask 3 and 5 first unmark the "
        "whole viewport; other modes do nothing",
        {.range = IntegerRange{0, 5}}),
    declareParameter<&StencilWorksParameters::mask, F::PictureName>("mask",
        "a name of the texture list whose alpha channel is the mask, or \"\" for no mask",
        {.mayBeEmpty = true}),
    declareParameter<&StencilWorksParameters::threshold, F::Controller>("threshold",
        "mask alpha threshold over elapsed time, clamped to 0.0-1.0: texels whose alpha is at least "
        "the threshold pass, so 0 lets the whole viewport pass and 1 only fully opaque texels"),
};

#undef LF_ALPHA_BLEND_MODES

// The kinds are listed in alphabetical order of name, as effectCatalogue promises its callers; a
// new kind must be inserted in that order. Each entry's parameter span refers to one of the static
// arrays above. The examples are raw literals, so their quotes and braces need no escaping.
constexpr EffectKindInfo catalogue[] = {
    {"Blur",
     "Draws a blurred copy of a picture into the target: a horizontal pass into an intermediate "
     "render target, then a vertical pass into the effect's target, nine taps each, an animated "
     "`radius` pixels apart: it reaches 4 x radius to either side.",
     blurParameters,
     R"(0:12:000  Animate  Blur  0 3000 1 5  "backdrop.jpg" 3 {"$controller": [[0, 0.0], [3000, 2.0]]})"},
    {"CrossFade",
     "Lays the picture of another render target over the effect's target with an animated "
     "opacity and a blend mode: how a scene drawn off-screen reaches the screen, fades in, or is "
     "added to another picture.",
     crossFadeParameters,
     R"(0:00:000  Animate  CrossFade  0 30000 0 4  1 2 {"$controller": [[0, 0.0], [2000, 1.0]]})"},
    {"DeformTarget",
     "Redraws the picture of a render target through a deformed grid: waves, ripple, twirl or "
     "lens, with an animated amplitude; the waves and ripple also move with time.",
     deformTargetParameters,
     R"(0:06:000  Animate  DeformTarget 0 5500 0 3  1 0 32 1.0 {"$controller": [[0, 0.0], [2500, 0.012], [5000, 0.0]]} 3000 0.5 0.0 1.57)"},
    {"Fade",
     "Covers the target's viewport with a flat colour whose coverage is animated; the channels "
     "drawn before it on that target fade to or from the colour.",
     fadeParameters,
     R"(0:00:000  Animate  Fade  0 30000 0 0  0x000000 {"$controller": [[0, 0.0], [2500, 1.0]]})"},
    {"Frame",
     "Draws a one-pixel outline in a fixed colour along the edges of the target's viewport (on "
     "the screen, around the picture area inside any letterbox bars).",
     frameParameters,
     R"(0:02:000  Animate  Frame  0 26000 0 2  0xFF88AACC)"},
    {"Image",
     "Stretches a picture of the texture list (or a render target) over the whole viewport of the "
     "target, opaque or blended with an animated opacity; the texture's alpha-test threshold "
     "applies.",
     imageParameters,
     R"(0:03:000  Animate  Image  0 9000 0 1  "title.png" 2 {"$controller": [[0, 0.0], [1500, 1.0]]})"},
    {"RadialBlur",
     "Draws a picture several times, each copy zoomed further towards an animated centre and "
     "turned further by an animated angle, blended together: a zoom or spin blur.",
     radialBlurParameters,
     R"(0:26:000  Animate  RadialBlur 0 4000 0 3  "<Target 1>" 2 0 6 {"$controller": [[0, 1.0], [3000, 1.3]]} {"$controller": [[0, 0.5]]} {"$controller": [[0, 0.45]]} {"$controller": [[0, 0.0], [3000, 8.0]]})"},
    {"Scene",
     "Draws a 3D scene of the scene list into the target through one of its cameras, at the "
     "effect's elapsed time wrapped by the scene's loop length; the target is cleared to the "
     "scene's background colour only while its clearing is on (EnableClear).",
     sceneParameters,
     R"(0:15:000  Animate  Scene  0 7500 1 6  "hall.scn" 0)"},
    {"Scroll",
     "Scrolls a text file of the show upward as white lines on a ribbon in 3D that twists as it "
     "travels; the text enters at the bottom of the view.",
     scrollParameters,
     R"(0:24:000  Animate  Scroll  0 6000 1 5  "scroller.txt" 160 0)"},
    {"StencilWorks",
     "Draws no colour: prepares the target's stencil marks, optionally from a mask picture's "
     "alpha against an animated threshold, and leaves a stencil test for the channels drawn "
     "after it (lower numbers) in the same frame; wipes and dissolves between channels.",
     stencilWorksParameters,
     R"(0:00:000  Animate  StencilWorks  0 12000 1 7  1 "iris.png" {"$controller": [[0, 1.0], [6000, 0.0]]})"},
};

} // namespace

std::span<const EffectKindInfo> effectCatalogue()
{
    // The span covers the whole static array, so it stays valid for the program's lifetime.
    return catalogue;
}

const EffectKindInfo* findEffectKind(std::string_view name)
{
    // Linear search with a projection onto each entry's name: the string_view comparison is exact
    // and case-sensitive, so "crossfade" finds nothing. The first match wins, so a kind declared
    // twice would hide the second entry.
    const auto found = std::ranges::find(catalogue, name, &EffectKindInfo::name);
    // Returns null when no name matched; otherwise a pointer into the static catalogue that
    // callers may keep.
    return found == std::end(catalogue) ? nullptr : &*found;
}

std::string_view parameterFormName(ParameterForm form)
{
    // Each of the ten enumerators has its own case, so the fallback below is reached only by a
    // value outside the enumeration, for example one cast from an integer.
    switch (form) {
    // Integer and RenderTarget share a field type but keep distinct names, so messages can say a
    // render target is expected.
    case ParameterForm::Integer: return "integer";
    case ParameterForm::RenderTarget: return "render target";
    // Float is named "number" for authors, not by its C++ type.
    case ParameterForm::Float: return "number";
    case ParameterForm::Colour: return "colour";
    case ParameterForm::Text: return "text";
    case ParameterForm::PictureName: return "picture name";
    case ParameterForm::SceneName: return "scene name";
    case ParameterForm::FileName: return "file name";
    case ParameterForm::Controller: return "controller";
    case ParameterForm::Description: return "description";
    }
    // The fallback for a form that matched no case.
    return "value";
}

void storeParameter(ParameterForm form, void* field, const CommandArgument& argument)
{
    // The field must be a ParameterField<form>. declareParameter's static assertion guarantees
    // this when the pointer comes from the parameter's own accessor; a pointer of another type
    // reached here would be written through as the wrong type.
    switch (form) {
    case ParameterForm::Integer:
    case ParameterForm::RenderTarget:
        *static_cast<std::int32_t*>(field) = argument.intValue;
        return;
    case ParameterForm::Float:
        *static_cast<float*>(field) = argument.floatValue;
        return;
    case ParameterForm::Colour:
        *static_cast<std::uint32_t*>(field) = static_cast<std::uint32_t>(argument.intValue);
        return;
    case ParameterForm::Controller:
        // The controller parses its own description from the argument's text; an empty argument
        // passes empty text.
        static_cast<Controller1D*>(field)->readProps(argument.text);
        return;
    case ParameterForm::Text:
    case ParameterForm::PictureName:
    case ParameterForm::SceneName:
    case ParameterForm::FileName:
    case ParameterForm::Description:
        *static_cast<std::string*>(field) = argument.text;
        // A form outside the enumeration matches no case and leaves the field as it was.
        return;
    }
}
