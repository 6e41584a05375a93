// lf-script as a user runs it: help, compile and dump through files, and the messages and
// exit status of bad input.
#include "../tool_runner.h"
#include "tool_files.h"

#include <string>

namespace {

// Every run goes through this helper, so all runs use the executable at LF_SCRIPT_PATH.
ToolRun run(const std::string& arguments)
{
    return runTool(LF_SCRIPT_PATH, arguments);
}

using LfScript = ScratchFolderTest;

TEST_F(LfScript, HelpDescribesTheText)
{
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("lf-script compile"), std::string::npos);
    EXPECT_NE(help.output.find("EnableChannel"), std::string::npos);
    // The help must include each effect's parameter line in the form "name (kind)", as for Fade.
    EXPECT_NE(help.output.find("draw from 7 down to 0"), std::string::npos);
    EXPECT_NE(help.output.find("  Fade: colour (colour), visibility (controller)\n"), std::string::npos)
        << help.output;
}

// The README's "Effect kinds" section is the output of `lf-script effects`, to the next heading.
TEST_F(LfScript, ReadmeHoldsTheEffectReference)
{
    const ToolRun effects = run("effects");
    EXPECT_EQ(effects.status, 0);
    EXPECT_NE(effects.output.find("| 2 | visibility | controller | how much of the picture beneath shows"),
              std::string::npos)
        << effects.output;
    const std::string readme = readWholeFile(std::string(LF_SOURCE_DIR) + "/README.md");
    // The section runs from its heading to the next "## " or "### " heading, whichever comes
    // first. npos is the largest size_t, so std::min picks any heading found, and with none the
    // section runs to the file's end.
    const std::size_t start = readme.find("### Effect kinds\n");
    ASSERT_NE(start, std::string::npos) << "README.md has no \"### Effect kinds\" section";
    std::size_t end = std::min(readme.find("\n## ", start), readme.find("\n### ", start));
    end = end == std::string::npos ? readme.size() : end;
    // The README section must equal the command's output byte for byte.
    EXPECT_EQ(readme.substr(start, end - start), effects.output)
        << "README.md's \"Effect kinds\" section differs from `lf-script effects`; paste its output there";
}

TEST_F(LfScript, CompileThenDumpThenCompileAgain)
{
    // Two commands, so compile must report "2 commands".
    writeWholeFile(path("timeline.txt"), "0:00:000 Animate Fade 0 2000 0 0 0x000000 {\"$controller\": [[0, 0.0], [2000, 1.0]]}\n"
                                         "0:02:000 EnableChannel 0 0\n");
    const ToolRun compile = run("compile " + path("timeline.txt") + " -o " + path("demo_script.bin"));
    EXPECT_EQ(compile.status, 0) << compile.output;
    EXPECT_NE(compile.output.find("2 commands"), std::string::npos) << compile.output;
    const ToolRun dump = run("dump " + path("demo_script.bin") + " -o " + path("again.txt"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    const ToolRun again = run("compile " + path("again.txt") + " -o " + path("again.bin"));
    EXPECT_EQ(again.status, 0) << again.output;
    // Compile, dump, then compile again must reproduce the first binary exactly.
    EXPECT_EQ(readWholeFile(path("again.bin")), readWholeFile(path("demo_script.bin")));
    EXPECT_NE(readWholeFile(path("again.txt")).find("0:02:000 EnableChannel 0 0\n"), std::string::npos);
}

TEST_F(LfScript, BadInputNamesFileLineAndColumn)
{
    writeWholeFile(path("bad.txt"), "# intro\n0:01:000 SetTarget 1\n");
    const ToolRun bad = run("compile " + path("bad.txt") + " -o " + path("out.bin"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "lf-script: " + path("bad.txt")
                              + ":2:10: SetTarget takes a channel and a render target (two integers)\n");
    // A failed compile leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(path("out.bin")));

    const ToolRun missing = run("dump " + path("none.bin"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "lf-script: " + path("none.bin") + ": cannot read: No such file or directory\n");

    // Exit status 2 covers an unknown command, dump without a file and effects with an extra
    // argument.
    EXPECT_EQ(run("play x").status, 2);
    EXPECT_EQ(run("dump").status, 2);
    EXPECT_EQ(run("effects x").status, 2);
}

} // namespace
