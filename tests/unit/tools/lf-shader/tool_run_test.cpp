// lf-shader as a user runs it: help, assemble and disassemble through files, and the messages
// and exit status of bad input.
#include "../tool_runner.h"
#include "tool_files.h"

#include <string>

namespace {

// runTool hands the command to popen, so a shell splits the arguments.
ToolRun run(const std::string& arguments)
{
    return runTool(LF_SHADER_PATH, arguments);
}

using LfShader = ScratchFolderTest;

// Each help text must contain its phrase and exit with status 0; both "--help" and "-h" are tried.
TEST_F(LfShader, HelpForTheToolAndEachCommand)
{
    const std::pair<const char*, const char*> cases[] = {
        { "--help", "lf-shader disassemble SHADER.vso" },
        { "assemble --help", "mad_sat r0.rgb, c1, c0, r0" },
        { "disassemble -h", "Comment\ntokens are left out" },
    };
    for (const auto& [arguments, expected] : cases) {
        const ToolRun help = run(arguments);
        EXPECT_EQ(help.status, 0) << arguments;
        EXPECT_NE(help.output.find(expected), std::string::npos) << help.output;
    }
}

TEST_F(LfShader, AssemblesBesideTheInputAndDisassemblesBack)
{
    // The output gets the input's name with .pso. The report counts 8 tokens, which the file must
    // hold as 8 × 4 = 32 bytes.
    writeWholeFile(path("glow.psh"), "ps.1.1\ntex t0\nmul_x2 r0, t0, v0\n");
    const ToolRun assemble = run("assemble " + path("glow.psh"));
    EXPECT_EQ(assemble.status, 0) << assemble.output;
    EXPECT_EQ(
        assemble.output, "lf-shader: wrote " + path("glow.pso") + " (ps.1.1, 2 instructions, 8 tokens)\n");
    EXPECT_EQ(readWholeFile(path("glow.pso")).size(), 8u * 4);

    const ToolRun shown = run("disassemble " + path("glow.pso"));
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(shown.output, "ps.1.1\ntex t0\nmul_x2 r0, t0, v0\n");

    // Disassembling to a file and then assembling that file must give the same bytes as the first
    // assembly.
    EXPECT_EQ(run("disassemble " + path("glow.pso") + " -o " + path("again.psh")).status, 0);
    EXPECT_EQ(run("assemble " + path("again.psh") + " -o " + path("again.pso")).status, 0);
    EXPECT_EQ(readWholeFile(path("again.pso")), readWholeFile(path("glow.pso")));

    // The extension follows the shader's version, not the input's: a .txt holding vs.1.1 becomes
    // lit.vso.
    writeWholeFile(path("lit.txt"), "vs.1.1\nm4x4 oPos, v0, c20\n");
    EXPECT_EQ(run("assemble " + path("lit.txt")).status, 0);
    EXPECT_TRUE(std::filesystem::exists(path("lit.vso")));
}

TEST_F(LfShader, BadInputWritesNothingAndSaysWhy)
{
    writeWholeFile(path("bad.vsh"), "vs.1.1\nm4x4 oPos, v0, c20\nmov r12, v0\n");
    const ToolRun bad = run("assemble " + path("bad.vsh") + " -o " + path("bad.vso"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "lf-shader: " + path("bad.vsh") + ":3:5: unknown register 'r12'\n");
    EXPECT_FALSE(std::filesystem::exists(path("bad.vso")));

    // A file already named like its output is not overwritten by default.
    writeWholeFile(path("kept.vso"), "vs.1.1\nnop\n");
    // Assembling kept.vso would also name its output kept.vso, so the tool refuses with status 1
    // and leaves the file alone.
    const ToolRun same = run("assemble " + path("kept.vso"));
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.output,
        "lf-shader: " + path("kept.vso") + ": the output would replace the input; name it with -o\n");

    // The file is eight bytes, two tokens. The tool reports the decoder's message prefixed with
    // the path.
    writeWholeFile(path("cut.vso"), std::string("\x01\x01\xFE\xFF\x01\x00\x00\x00", 8));
    const ToolRun cut = run("disassemble " + path("cut.vso"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "lf-shader: " + path("cut.vso") + ": stream ends inside an instruction\n");

    const ToolRun missing = run("disassemble " + path("none.vso"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.output, "lf-shader: " + path("none.vso") + ": cannot read: No such file or directory\n");

    // A malformed command line gives status 2: here an unknown command, and a command without its
    // file. Bad input gives 1.
    EXPECT_EQ(run("compile x").status, 2);
    EXPECT_EQ(run("assemble").status, 2);
}

} // namespace
