// lf-pack: packs a show's content folder into the player executable, and reads packed shows
// back through the player's own archive reader, which runs as a program of its own
// (lf-unpack, packed_show_reader.h) so that lf-pack never links the UnRAR library.
#include "content_check.h"
#include "content_folder.h"
#include "music_name.h"
#include "packed_show_reader.h"
#include "rar_writer.h"
#include "show_file.h"
#include "solid_order.h"
#include "tool_version.h"

#include "data/rar_format.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed to stdout by --help and -h, and to stderr when the command is missing or unknown, in
// which case main returns 2.
constexpr const char* usage = R"(usage: lf-pack <command> [options]

Packs a show into the player executable: a RAR 2.9 archive of the content folder, scrambled
and appended to a copy of the player, followed by the trailer that locates it.

commands:
  build <content-dir> [options]   pack every file below <content-dir>, after checking it
  check <content-dir> [--strict]  check a content folder for authoring slips, pack nothing
  wrap <archive.rar> [options]    pack an existing RAR 2.9 archive unchanged
  list <show>                     list the files of a packed show (name, size)
  extract <show> <dir>            write the files of a packed show below <dir>
  --help, --version

A packed show is any file with the appended archive and the trailer that locates it, on
whichever player it was packed. lf-pack reads shows (list, extract and the check after
build and wrap) through the player's own reader, run as the program lf-unpack: UnRAR's
licence does not allow its unpacker in a program that makes RAR archives.

options of build and wrap:
  --player <path>   the player executable to copy (default: lumenforge beside lf-pack)
  -o <path>         the show to write (default: <name>-show in the current folder)
  --quiet           no progress lines
  --no-verify       skip reading the show back through the player's reader
options of build only:
  --level <0-5>     0 stores files; 1 to 5 compress, searching matches from the shallowest
                    (fastest, one match at a time) to the deepest (2 to 5 weigh the cost of
                    every choice over a stretch); default 3; -0 .. -5 are short forms
  --solid           compress files as one stream, alike kinds of file next to each other
                    (smaller, every file needed to unpack)
  --ppm-order <n>   the longest context of the PPMd model, in bytes: 2 to 16, or 19, 22,
                    25, ... 64 (default 8)
  --ppm-memory <MB> the PPMd model's memory, 1 to 256; the player takes as much to unpack,
                    and the model starts afresh whenever it is full (default 16)
  --no-ppm          LZ only: no PPMd blocks (level 1 never writes any)
  --no-check        pack without checking the folder, even a show that stops at start-up
                    (to see the player's own message for a slip)
options of build and check:
  --strict          build: stop when the checks find anything; check: exit 1 on warnings too

Checks (check, and build before packing): each finding is one line naming the file, the
place in it (JSON path of a description, timeline record and parameter) and the problem.
  - every file a description or the timeline names is in the folder: texture and shader
    files, the scene files of the scene list and the geometry files they name, files that
    effects name (such as Scroll's text file);
  - every picture the timeline uses is in the texture list (or is "<Target 1>".."<Target 4>"),
    every scene it uses is in the scene list, every effect kind is one the player knows;
  - every render target the timeline draws into or reads (an effect's target, a target
    parameter, "<Target N>") is one targets.bin creates; a Scene's camera is one its scene
    has (else camera 0 is used); no two Scrolls name one text file (the first takes it), and
    a Scroll's text is not UTF-8 (the scroller reads Windows-1250);
  - integer parameters are in their documented ranges (blend modes, StencilWorks modes,
    DeformTarget's columns and the rows they give on the target), and descriptions given
    inline in the timeline fit their record kinds, as lf-props build checks them;
  - no music file lies in the folder: the player never reads music from the archive;
  - every picture of the texture list decodes (the reason is given when it does not);
  - the keys of every controller (in descriptions and timeline parameters) are in time order;
  - music.txt is there and names a music file that decodes; check looks for that file beside
    the folder and in the current directory, build in the folder and beside the show.
Only built descriptions are read (targets.bin, textures.bin, shaders.bin, scenes.bin,
demo_script.bin); a JSON or timeline source without its built form is reported. When the
folder holds the timeline text that compiles to demo_script.bin, a record is also named by
its line there.
check exits 1 when it finds an error (with --strict: anything), else 0. build stops, writing
nothing, on the errors that would stop the show at start-up (a listed texture, scene or
geometry file missing or unreadable, a scene or effect kind the timeline names unknown) and
names them; it reports the other findings as warnings and packs anyway; with --strict every
finding is an error and nothing is written.

How build compresses: each file goes through the format's standard filters where its bytes
call for them (uncompressed 24/32-bit TGA and BMP pictures, PCM sound in WAV files where
that packs smaller, x86 program images, records of a fixed size such as vertex and index
arrays); the player's unpacker undoes them. From level 2 up, a file without filters that LZ
shrinks is also coded by a PPMd model, and the smaller of the two is kept: text comes out
about a third smaller than LZ packs it. With --solid the model goes on from one such file to
the next.

What build stores:
  - source files whose built forms are in the folder are left out, and named: X.json beside
    X.bin or X.scn, and *.lfs when demo_script.bin is there;
  - music.txt holds just the music file's name: the player takes its whole content as the
    name, so build stores it without the spaces and line ends around it, and says so.

Archive names are the paths below the content folder in lower case with backslashes
between folders, e.g. meshes\ship.bin; the player fetches them in any letter case.
)";

// The command is the first argument that is not an option, and every later non-option argument
// goes to operands in order. A repeated option keeps its last value. verify and check start true
// and are only switched off by --no-verify and --no-check.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<fs::path> player;
    std::optional<fs::path> output;
    PackOptions pack;
    bool quiet = false;
    bool verify = true;
    bool strict = false;
    bool check = true;
};

// Every error path ends here. main catches the exception, prints it after "lf-pack: " and exits
// with 1, so no command returns normally from a failure.
[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

// Only one to six decimal digits pass, so std::stoul cannot throw and the value (at most 999999)
// fits an unsigned. Signs, spaces and empty text are refused here. Whether the number is in range
// for its option is left to ppmSettings.problem() at the end of parse.
unsigned number(const std::string& option, const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        fail(option + " takes a number, not \"" + text + "\"");
    return static_cast<unsigned>(std::stoul(text));
}

// Options and operands may be mixed in any order. --help or -h returns at once, so later arguments
// are never looked at, though an earlier bad option has already failed. A lone "-" is not taken as
// an option, because the unknown-option test needs more than one character, so it becomes the
// command or an operand.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes argv[i + 1] and advances i past it, so an option's value is never read again as a
        // command or operand.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.command = "help";
            return o;
        }
        // "-o" is compared before the short level forms, but it cannot collide with them, since
        // those need a digit as the second character.
        if (arg == "--player")
            o.player = value();
        else if (arg == "-o" || arg == "--output")
            o.output = value();
        else if (arg == "--solid")
            o.pack.solid = true;
        else if (arg == "--ppm-order")
            o.pack.ppmSettings.order = number(arg, value());
        else if (arg == "--ppm-memory")
            o.pack.ppmSettings.megabytes = number(arg, value());
        else if (arg == "--no-ppm")
            o.pack.ppm = false;
        else if (arg == "--quiet" || arg == "-q")
            o.quiet = true;
        else if (arg == "--no-verify")
            o.verify = false;
        else if (arg == "--strict")
            o.strict = true;
        else if (arg == "--no-check")
            o.check = false;
        else if (arg == "--level" || (arg.size() == 2 && arg[0] == '-' && arg[1] >= '0' &&
                                      arg[1] <= '9')) {
            // "-7" matches the short form test (any digit), then fails the check below with the
            // --level message, so -6 to -9 are refused just as "--level 9" is.
            const std::string level = arg == "--level" ? value() : arg.substr(1);
            if (level.size() != 1 || level[0] < '0' || level[0] > '5')
                fail("--level takes 0 to 5, not " + level);
            o.pack.level = level[0] - '0';
        } else if (arg.size() > 1 && arg[0] == '-')
            fail("unknown option " + arg + " (see lf-pack --help)");
        else if (o.command.empty())
            o.command = arg;
        else
            o.operands.push_back(arg);
    }
    // Runs after every argument has been read, so --ppm-order and --ppm-memory are judged together
    // whatever their order. An empty problem string means the settings are accepted.
    if (const std::string problem = o.pack.ppmSettings.problem(); !problem.empty())
        fail(problem + " (--ppm-order, --ppm-memory)");
    return o;
}

// Opening at the end (ios::ate) lets tellg give the size without a second pass. For something that
// is not a regular file, tellg returns -1, which is caught below before the buffer is allocated.
std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        fail(path.string() + ": cannot open");
    const std::streamoff size = in.tellg();
    if (size < 0)
        fail(path.string() + ": cannot tell its size (not a regular file)");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        fail(path.string() + ": read error");
    return data;
}

// /proc/self/exe only exists on Linux. A failed read_symlink sets error, and the fail below covers
// that as well as a missing lumenforge in the same folder.
fs::path defaultPlayer()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path beside = self.parent_path() / "lumenforge";
    if (error || !fs::exists(beside))
        fail("no player given: pass --player <path> (no lumenforge beside lf-pack)");
    return beside;
}

fs::path playerFor(const Options& o)
{
    const fs::path player = o.player ? *o.player : defaultPlayer();
    if (!fs::is_regular_file(player))
        fail(player.string() + ": cannot open the player");
    return player;
}

// For "content/" the filename is empty, so the last folder name is used instead. replace_extension
// drops one suffix, so "demo.rar" gives "demo-show". The result is relative, so it lands in the
// current directory.
fs::path outputFor(const Options& o, const fs::path& source)
{
    if (o.output)
        return *o.output;
    fs::path name = source.filename().empty() ? source.parent_path().filename()
                                              : source.filename();
    name.replace_extension();
    return fs::path(name.string() + "-show");
}

// The folder that holds `folder` ("content" and "content/" alike).
fs::path parentFolder(const fs::path& folder)
{
    // Example: "content/" becomes "/x/content/", whose filename is empty, so it is trimmed to
    // "/x/content" and its parent "/x" is returned. "content" skips the trim and gives "/x" too.
    fs::path path = fs::absolute(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path.parent_path();
}

// The bytes a content file is packed with.
std::vector<std::uint8_t> packedBytes(const ContentFile& file)
{
    // Files without stored bytes are read from disk again on each call, so build and verify each
    // read them once.
    return file.stored ? *file.stored : readFile(file.path);
}

std::string counted(std::size_t count, const std::string& noun)
{
    // Gives "1 error", "0 errors", "2 errors": only a count of exactly one drops the plural s.
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string megabytes(std::uint64_t bytes)
{
    char text[32];
    // Decimal megabytes (10^6 bytes), with two decimals.
    std::snprintf(text, sizeof text, "%.2f MB", bytes / 1e6);
    return text;
}

// Reads the show back through the player's reader and compares what it holds.
void verify(const fs::path& show, const std::vector<ContentFile>* expected)
{
    PackedFiles files;
    try {
        files = readPackedShow(show);
    } catch (const ShowRefused& refused) {
        fail(show.string() + ": the player would refuse this show: " + refused.message);
    }
    if (!expected)
        return;
    for (const ContentFile& file : *expected) {
        const auto it = files.find(file.archiveName);
        if (it == files.end() || it->second != packedBytes(file))
            fail(show.string() + ": verification failed for " + file.archiveName);
    }
}

// The player takes music.txt's whole content as the music file's name, so the show holds the
// name alone.
void trimMusicName(std::vector<ContentFile>& files, bool quiet)
{
    // Only an entry named exactly "music.txt", at the top of the folder, is touched.
    for (ContentFile& file : files) {
        if (file.archiveName != "music.txt")
            continue;
        const auto bytes = readFile(file.path);
        const std::string name = trimmedMusicName(std::string(bytes.begin(), bytes.end()));
        // An unchanged length means the name had nothing around it to trim. The function then
        // returns without setting stored, so the file is packed straight from disk.
        if (name.size() == bytes.size())
            return;
        // From here on, packedBytes, the checks and verify all see the trimmed name instead of the
        // file on disk.
        file.stored.emplace(name.begin(), name.end());
        if (!quiet)
            std::fprintf(stderr, "lf-pack: music.txt: stored as \"%s\", without the spaces and line ends around it\n",
                         name.c_str());
    }
}

// The checks of `check`. Findings that stop the show at start-up are errors and stop the
// build; the others are warnings (errors with --strict, which then stop the build too).
void checkBeforePacking(const fs::path& folder, const fs::path& output, const std::vector<ContentFile>& files,
                        const std::vector<ContentFile>& sources, const Options& o)
{
    // The music file is looked for in the content folder and in the folder the show is written to.
    const ContentCheckOptions options{
        {{"in the folder", folder}, {"beside the show", fs::absolute(output).parent_path()}}, false, sources};
    const Findings findings = checkContent(ShowContent(files), options);
    for (const Finding& finding : findings.all())
        std::fprintf(stderr, "lf-pack: %s: %s\n", o.strict || finding.stopsShow ? "error" : "warning",
                     finding.text().c_str());
    // With --strict the total of every finding stops the build first. Otherwise only findings that
    // stop the show at start-up are counted and fail, and warnings let packing go on.
    if (o.strict && !findings.all().empty())
        fail(folder.string() + ": " + counted(findings.all().size(), "problem") + " found (--strict); nothing written");
    if (const std::size_t fatal = findings.fatalCount(); fatal > 0)
        fail(folder.string() + ": " + counted(fatal, "error") + " above would stop the show at start-up; nothing written");
}

// The steps run in a fixed order. Source files with a built form are dropped before the checks and
// are passed to them separately. music.txt is trimmed before checking, so the checks see what will
// be stored. The solid order is applied only after checking passes, and nothing is written until
// every file has been added.
int build(const Options& o)
{
    if (o.operands.size() != 1)
        fail("build takes one content folder (see lf-pack --help)");
    const fs::path folder = o.operands[0];
    const fs::path player = playerFor(o);
    const fs::path output = outputFor(o, folder);
    auto files = collectContent(folder);
    const auto sources = takeBuiltSources(files);
    if (!o.quiet)
        for (const ContentFile& source : sources)
            std::fprintf(stderr, "lf-pack: %s left out: its built form is in the folder\n",
                         source.archiveName.c_str());
    trimMusicName(files, o.quiet);
    if (o.check)
        checkBeforePacking(folder, output, files, sources, o);
    if (o.pack.solid)
        orderForSolid(files);

    // The clock starts after the checks, so the reported rate covers compression and writing the
    // show, not checking or verifying.
    const auto started = std::chrono::steady_clock::now();
    RarWriter writer(o.pack);
    std::uint64_t contentBytes = 0;
    for (const ContentFile& file : files)
        contentBytes += file.size;
    // Gives the writer the sum of the files' sizes as a hint before any file is added.
    writer.reserve(contentBytes);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ContentFile& file = files[i];
        const auto data = packedBytes(file);
        // Returns the size the file took in the archive, shown as the right-hand figure of the
        // progress line.
        const std::uint32_t size = writer.addFile(file.archiveName, data, dosTime(file.modified));
        total += data.size();
        // Inside the loop files is never empty, so the percent division is safe. Example: file 3
        // of 8 shows 3*100/8 = 37%.
        if (!o.quiet)
            std::fprintf(stderr, "[%3zu%%] %s  %s -> %s\n", (i + 1) * 100 / files.size(),
                         file.archiveName.c_str(), megabytes(data.size()).c_str(),
                         megabytes(size).c_str());
    }
    auto archive = writer.finish();
    // Taken before archive is moved into appendedData, since the vector is not used after the
    // move.
    const std::size_t archiveSize = archive.size();
    writeShow(player, appendedData(std::move(archive)), output);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Verification runs after the show is on disk. A failure leaves that file in place and exits
    // with 1.
    if (o.verify)
        verify(output, &files);
    if (!o.quiet)
        std::fprintf(stderr, "lf-pack: %s: %zu files, %s packed into an archive of %s (%.1f s, %.1f MB/s)\n",
                     output.c_str(), files.size(), megabytes(total).c_str(),
                     megabytes(archiveSize).c_str(), seconds,
                     seconds > 0 ? total / 1e6 / seconds : 0.0);
    return 0;
}

// Unlike build, findings go to stdout. A warning counts against the exit code only with --strict.
// The music file is looked for beside the content folder and in the current directory, not inside
// the folder.
int check(const Options& o)
{
    if (o.operands.size() != 1)
        fail("check takes one content folder (see lf-pack --help)");
    const fs::path folder = o.operands[0];
    auto files = collectContent(folder);
    auto sources = takeBuiltSources(files);
    const ContentCheckOptions options{
        {{"beside the folder", parentFolder(folder)}, {"in the current directory", fs::current_path()}},
        true,
        std::move(sources)};
    const Findings findings = checkContent(ShowContent(std::move(files)), options);
    for (const Finding& finding : findings.all())
        std::printf("%s: %s\n", finding.severity == Severity::error ? "error" : "warning", finding.text().c_str());
    const std::size_t errors = findings.count(Severity::error);
    const std::size_t warnings = findings.count(Severity::warning);
    if (findings.all().empty())
        std::printf("lf-pack check: %s: no problems found\n", folder.c_str());
    else
        std::printf("lf-pack check: %s: %s, %s\n", folder.c_str(), counted(errors, "error").c_str(),
                    counted(warnings, "warning").c_str());
    // Exit 1 on any error, or on any warning with --strict, else 0.
    return errors > 0 || (o.strict && warnings > 0) ? 1 : 0;
}

int wrap(const Options& o)
{
    if (o.operands.size() != 1)
        fail("wrap takes one RAR archive (see lf-pack --help)");
    const fs::path source = o.operands[0];
    const fs::path player = playerFor(o);
    const fs::path output = outputFor(o, source);
    auto archive = readFile(source);
    // The size test comes first, so std::equal never reads past the end of a file shorter than the
    // marker.
    if (archive.size() < sizeof rar::markerSignature ||
        !std::equal(std::begin(rar::markerSignature), std::end(rar::markerSignature),
                    archive.begin()))
        fail(source.string() + ": not a RAR 2.9 archive (no RAR 1.5-4.x marker at its start)");
    const std::size_t size = archive.size();
    writeShow(player, appendedData(std::move(archive)), output);
    if (o.verify)
        verify(output, nullptr);
    if (!o.quiet)
        std::fprintf(stderr, "lf-pack: %s: archive of %s appended\n", output.c_str(),
                     megabytes(size).c_str());
    return 0;
}

// Prints each entry as its size right-aligned in 12 columns followed by its name, in the order
// readPackedShow gives them.
int list(const Options& o)
{
    if (o.operands.size() != 1)
        fail("list takes one show (see lf-pack --help)");
    for (const auto& [name, bytes] : readPackedShow(o.operands[0]))
        std::printf("%12zu  %s\n", bytes.size(), name.c_str());
    return 0;
}

// The path below `root` for an archive name, or nothing when the name would leave it.
std::optional<fs::path> extractionPath(const fs::path& root, const std::string& name)
{
    fs::path path = root;
    std::size_t start = 0;
    // The test is <= rather than < so that the last part, the one after the final separator, is
    // also read. A trailing separator then makes that last part empty, and it is refused.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        path /= part;
        start = end + 1;
    }
    return path;
}

// An entry that would leave the folder is reported and skipped, and the exit status becomes 1, but
// extraction goes on. A write that fails aborts the whole command instead, as does a
// create_directories error, which reaches main as an exception.
int extract(const Options& o)
{
    if (o.operands.size() != 2)
        fail("extract takes a show and a folder (see lf-pack --help)");
    const fs::path root = o.operands[1];
    int status = 0;
    const PackedFiles files = readPackedShow(o.operands[0]);
    std::size_t done = 0;
    for (const auto& [name, bytes] : files) {
        ++done;
        const auto path = extractionPath(root, name);
        if (!path) {
            std::fprintf(stderr, "lf-pack: %s: entry \"%s\" would be written outside %s; skipped\n",
                         o.operands[0].c_str(), name.c_str(), root.c_str());
            status = 1;
            continue;
        }
        fs::create_directories(path->parent_path());
        std::ofstream out(*path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            fail(path->string() + ": cannot write");
        // The percent counts skipped entries too, so it reaches 100% on the last entry even when
        // some were skipped.
        if (!o.quiet)
            std::fprintf(stderr, "[%3zu%%] %s\n", done * 100 / files.size(),
                         path->c_str());
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // --version is answered before any other argument is parsed, so it works alongside anything
    // else on the command line.
    if (printVersionWhenAsked(argc, argv, "lf-pack"))
        return 0;
    try {
        const Options o = parse(argc, argv);
        if (o.command == "help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (o.command == "build")
            return build(o);
        if (o.command == "check")
            return check(o);
        if (o.command == "wrap")
            return wrap(o);
        if (o.command == "list")
            return list(o);
        if (o.command == "extract")
            return extract(o);
        // No command, or an unknown one, prints the usage to stderr and returns 2. That keeps it
        // apart from 1, which means a failure or findings from check.
        std::fputs(usage, stderr);
        if (!o.command.empty())
            std::fprintf(stderr, "lf-pack: unknown command %s\n", o.command.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lf-pack: %s\n", e.what());
        return 1;
    }
}
