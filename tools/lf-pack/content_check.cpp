#include "content_check.h"

#include "description_check.h"
#include "timeline_check.h"

namespace {

const std::string timelineFile = "demo_script.bin";

// A description source (lf-props' JSON form or lf-script's timeline text) without the built
// file the player reads.
void checkSourcesBuilt(const ShowContent& content, Findings& findings)
{
    for (const char* name : {"targets", "textures", "shaders", "scenes"}) {
        const std::string source = std::string(name) + ".json";
        const std::string built = std::string(name) + ".bin";
        if (content.find(source) && !content.find(built))
            findings.warning(source, "",
                             "has no built form " + built + " in the folder: the player reads only " + built +
                                 " (lf-props build " + source + " -o " + built + ")");
    }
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

} // namespace

Findings checkContent(const ShowContent& content, const ContentCheckOptions& options)
{
    Findings findings;
    const ShowLists lists = checkDescriptions(content, findings);
    checkTimeline(content, lists, findings);
    checkMusic(content, options.musicPlaces, options.reportMusicSpacing, findings);
    checkSourcesBuilt(content, findings);
    return findings;
}
