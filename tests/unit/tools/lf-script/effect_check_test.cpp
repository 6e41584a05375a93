// Animate commands checked against the effect catalogue as the compiler reports them, and the
// catalogue's own examples and the sample show's timeline passing the check.
#include "script_source.h"

#include "effects/effect_catalogue.h"
#include "tool_files.h"

#include <gtest/gtest.h>

namespace {

// A well-formed controller keyed at 0 and 2000, used wherever Fade needs a valid visibility
// parameter.
const char* const fadeCurve = R"({"$controller": [[0, 0.0], [2000, 1.0]]})";

// Compiles the source and returns the ToolError message, or "no error" when it compiles, so each
// case compares as one string. Warnings are discarded.
std::string compileError(const std::string& source)
{
    std::vector<std::string> warnings;
    try {
        compileScriptSource(source, "show/timeline.txt", warnings);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "no error";
}

// One faulty Animate line and the exact message the compiler must throw for it.
struct Slip {
    std::string source;
    std::string message;
};

TEST(EffectCheck, SlipsAreErrorsAtTheArgumentNamingTheParameter)
{
    // This list is appended to every unknown-effect message, in the order the message gives the
    // names.
    const std::string known = "; the effects are Blur, CrossFade, DeformTarget, Fade, Frame, Image, RadialBlur, "
                              "Scene, Scroll, StencilWorks";
    // Unknown effects are reported at column 11, where the name starts after "0 Animate ". A near
    // miss such as "Fdae", or a case-only difference such as "scene", gets a suggestion; "Sparkle"
    // gets none.
    const Slip slips[] = {
        {"0 Animate Fdae 0 10 0 0 0 {}",
         "show/timeline.txt:1:11: unknown effect \"Fdae\" (did you mean \"Fade\"?)" + known},
        {"0 Animate scene 0 10 0 0 hall.scn 0",
         "show/timeline.txt:1:11: unknown effect \"scene\" (did you mean \"Scene\"?)" + known},
        {"0 Animate Sparkle 0 10 0 0", "show/timeline.txt:1:11: unknown effect \"Sparkle\"" + known},
        {"0 Animate Fade 0 10 0 0 0", "show/timeline.txt:1:26: Fade takes 2 parameters (colour, visibility), this "
                                      "Animate gives 1: visibility (controller) is missing"},
        {"0 Animate Fade 0 10 0 0 " + std::string(fadeCurve),
         "show/timeline.txt:1:25: Fade takes 2 parameters (colour, visibility), this Animate gives 1: colour (colour) "
         "is missing"},
        // Either integer may be the one left out: the first place where the others fit is named.
        {"0 Animate CrossFade 0 10 0 4 2 {\"$controller\": [[0, 1.0]]}",
         "show/timeline.txt:1:30: CrossFade takes 3 parameters (source target, blend mode, opacity), this Animate gives "
         "2: source target (render target) is missing"},
        {"0 Animate Image 0 10 0 1 2 {\"$controller\": [[0, 1.0]]}",
         "show/timeline.txt:1:26: Image takes 3 parameters (picture, blend mode, opacity), this Animate gives 2: "
         "picture (picture name) is missing"},
        {"0 Animate Frame 0 10 0 0   # no colour",
         "show/timeline.txt:1:28: Frame takes 1 parameter (colour), this Animate gives 0: colour (colour) is missing"},
        {"0 Animate Scene 0 10 1 6 hall.scn 0 1",
         "show/timeline.txt:1:37: Scene takes 2 parameters (scene, camera), this Animate gives 3"},
        {"0 Animate Fade 0 10 0 0 \"black\" " + std::string(fadeCurve),
         "show/timeline.txt:1:25: Fade parameter 1, colour, is an integer, not a text"},
        {"0 Animate Scene 0 10 1 6 hall.scn 1.0",
         "show/timeline.txt:1:35: Scene parameter 2, camera, is an integer, not a float"},
        {"0 Animate Scene 0 10 1 6 3 0",
         "show/timeline.txt:1:26: Scene parameter 1, scene, is a scene name (text), not an integer"},
        {"0 Animate Image 0 10 0 1 7 0 {}",
         "show/timeline.txt:1:26: Image parameter 1, picture, is a picture name (text), not an integer"},
        {"0 Animate Scroll 0 10 0 1 5 160 0",
         "show/timeline.txt:1:27: Scroll parameter 1, text file, is a file name (text), not an integer"},
        {"0 Animate DeformTarget 0 10 0 3 1 0 32 wide {} 3000 0.5 0 0",
         "show/timeline.txt:1:40: DeformTarget parameter 4, scale, is a number, not a text"},
        {"0 Animate Fade 0 10 0 0 0 0.5",
         "show/timeline.txt:1:27: Fade parameter 2, visibility, is a controller ({\"$controller\": [[time, value], "
         "...]}, or a Controller1D description), not a float"},
        {"0 Animate Fade 0 10 0 0 0 {\"Type\": \"Material\"}",
         "show/timeline.txt:1:27: Fade parameter 2, visibility, is a controller ({\"$controller\": [[time, value], "
         "...]}, or a Controller1D description), not a text that is not a Controller1D description"},
    };
    // Every case must throw exactly its message; the source is printed on failure to tell the
    // cases apart.
    for (const Slip& slip : slips) {
        EXPECT_EQ(compileError(slip.source), slip.message) << slip.source;
    }
}

TEST(EffectCheck, InertAnimatesAndRecordsByCodeAreNotChecked)
{
    std::vector<std::string> warnings;
    // The Animate on channel -1 only draws a warning, and its unknown effect is not checked. The
    // code:2 record skips the effect check too, so "Fdae" with a text argument compiles. The
    // warning's column 3 points at "Animate".
    const std::vector<ScriptCommand> commands = compileScriptSource(
        "0 Animate Sparkle 0 10 0 -1 1.5\n0 code:2 Fdae 0 10 0 0 \"x\"\n", "show/timeline.txt", warnings);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "show/timeline.txt:1:3: warning: Animate on channel -1 is inert: channels are 0..7"});
}

TEST(EffectCheck, CatalogueExamplesAndTheSampleTimelineCompile)
{
    // Each catalogue entry's example must compile with no warnings and must name its own effect
    // with a space on each side.
    for (const EffectKindInfo& kind : effectCatalogue()) {
        std::vector<std::string> warnings;
        EXPECT_NO_THROW(compileScriptSource(kind.example, "example.lfs", warnings)) << kind.example;
        EXPECT_TRUE(warnings.empty()) << kind.example;
        EXPECT_NE(kind.example.find(" " + std::string(kind.name) + " "), std::string_view::npos) << kind.name;
    }
    std::vector<std::string> warnings;
    // The demo timeline under LF_SOURCE_DIR must compile cleanly as well.
    const std::string sample = std::string(LF_SOURCE_DIR) + "/demo/show/timeline.lfs";
    EXPECT_NO_THROW(compileScriptSource(readWholeFile(sample), sample, warnings));
    EXPECT_TRUE(warnings.empty());
}

TEST(EffectCheck, DumpWritesAnAnimateThatDoesNotFitByItsCode)
{
    std::vector<std::string> warnings;
    // A code:2 Fade with a text colour compiles, because records given by code are not checked
    // against the catalogue.
    const std::string bytes
        = encodeScript(compileScriptSource("0 code:2 Fade 0 10 0 0 \"black\" 1.0\n", "t.lfs", warnings));
    // The dump's header comment names the file passed here, along with the byte and command
    // counts.
    const std::string text = dumpScript(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "t.bin");
    EXPECT_TRUE(text.starts_with("# t.bin: " + std::to_string(bytes.size()) + " bytes, 1 command\n")) << text;
    // The dump states which Fade rule the record breaks and writes the record back by its code.
    // black comes out as a bare word, which compiles to the same bytes as the quoted text.
    EXPECT_NE(text.find("# argument 6: Fade parameter 1, colour, is an integer, not a text: this record does not "
                        "follow that, so it is written by its code\n0:00:000 code:2 Fade 0 10 0 0 black 1.0\n"),
              std::string::npos)
        << text;
    // Compiling the dumped text must give back the original bytes exactly.
    EXPECT_EQ(encodeScript(compileScriptSource(text, "t.lfs", warnings)), bytes);
}

} // namespace
