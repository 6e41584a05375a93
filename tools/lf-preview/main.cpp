// lf-preview: a show's content folder played live, reloaded on change. The player's own
// start-up and main loop, with the folder in the archive's place; a load failure at start-up
// ends it as it ends the player, in the "Error!" box, with exit status 1. It is linked without
// the player's process entry, so it installs the platform's signal handling and exit status
// itself.
#include "display/display_context.h"
#include "platform/win32/exit_status.h"
#include "platform/win32/termination.h"
#include "platform/win32/windows.h"
#include "preview_options.h"
#include "preview_session.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "shell/startup.h"
#include "timeline/command_list.h"

#include <iostream>
#include <stdexcept>

namespace {

CommandList commandList;

void fail(const char* text)
{
    destroyAll(commandList);
    MessageBoxA(nullptr, text, "Error!", MB_SYSTEMMODAL | MB_ICONERROR);
}

int preview(const PreviewOptions& options)
{
    try {
        if (!openDisplay({options.width, options.height, options.windowed}))
            return 0;
        std::int32_t lastFrameTime = -1;
        {
            PreviewSession session(options, commandList, demoClock());
            lastFrameTime = session.run();
        }
        shutDown(commandList, lastFrameTime);
    } catch (const char* text) {
        fail(text);
    } catch (const std::string& text) {
        fail(text.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    PreviewOptions options;
    try {
        options = readPreviewOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "lf-preview: " << error.what() << " (see lf-preview --help)\n";
        return 2;
    }
    if (options.help) {
        std::cout << previewUsage;
        return 0;
    }
    win32::installTerminationHandlers();
    return win32::endProcess(preview(options));
}
