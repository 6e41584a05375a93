/*
 * Runs every content check over one ShowContent and gathers the results into a single Findings
 * list. checkDescriptions comes first because the ShowLists it returns is what the timeline check
 * compares the timeline's names against. The later steps take nothing from earlier ones beyond
 * that shared Findings. The two local checks look only at file names (an extension, or a source
 * and built pair) and never at the bytes.
 */
#include "content_check.h"

#include "description_check.h"
#include "timeline_check.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string timelineFile = "demo_script.bin";

// A description source (lf-props' JSON form or lf-script's timeline text) without the built
// file the player reads.
void checkSourcesBuilt(const ShowContent& content, Findings& findings)
{
    // Each of the four description names pairs a source X.json with the built X.bin. A warning is
    // given only when the source is there and the built file is not, so a folder holding neither
    // gets nothing here.
    for (const char* name : {"targets", "textures", "shaders", "scenes"}) {
        const std::string source = std::string(name) + ".json";
        const std::string built = std::string(name) + ".bin";
        if (content.find(source) && !content.find(built))
            findings.warning(source, "",
                             "has no built form " + built + " in the folder: the player reads only " + built +
                                 " (lf-props build " + source + " -o " + built + ")");
    }
    // When demo_script.bin is present every .lfs counts as built. Only when it is absent is each
    // .lfs file reported, with one warning per file.
    if (content.find(timelineFile))
        return;
    for (const ContentFile& file : content.files()) {
        if (file.path.extension() == ".lfs")
            findings.warning(file.path.filename().string(), "",
                             "has no built form " + timelineFile + " in the folder: the player reads only " +
                                 timelineFile + " (lf-script compile " + file.path.filename().string() + " -o " +
                                 timelineFile + ")");
    }
}

// The player reads music only from a file in its current directory, never from the archive.
void checkMusicInFolder(const ShowContent& content, Findings& findings)
{
    for (const ContentFile& file : content.files()) {
        // The extension is lowered so that "Theme.WAV" matches ".wav". The test is on the path on
        // disk, while the warning names the file by its archive name.
        std::string extension = file.path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".wav" || extension == ".ogg" || extension == ".flac" || extension == ".mp3")
            findings.warning(file.archiveName, "",
                             "a music file in the content folder is packed for nothing: the player never reads music "
                             "from the archive, it plays the file music.txt names from its current directory (put it "
                             "beside the show)");
    }
}

} // namespace

// Findings are appended in call order, so a report lists the description findings first and the
// built-form warnings last.
Findings checkContent(const ShowContent& content, const ContentCheckOptions& options)
{
    Findings findings;
    const ShowLists lists = checkDescriptions(content, findings);
    checkTimeline(content, lists, options.sources, findings);
    checkMusic(content, options.musicPlaces, options.reportMusicSpacing, findings);
    checkMusicInFolder(content, findings);
    checkSourcesBuilt(content, findings);
    return findings;
}
