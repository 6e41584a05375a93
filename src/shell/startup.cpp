/*
 * Brings the show up and down as a fixed sequence over the global singletons. First come the
 * display and music player, then the loading screen, the archive, the content loaded in three
 * stages, and the music. After that the archive is dropped and the clock and music start. Each
 * singleton is made with createIfAbsent and removed with destroyIfPresent, so a step can be
 * repeated or skipped, as reloads through loadContent and unloadContent do. Teardown runs in
 * reverse, content first and the display last.
 */
#include "shell/startup.h"

#include "audio/music_player.h"
#include "data/data_archive.h"
#include "display/display_context.h"
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"
#include "resources/shader_library.h"
#include "resources/shadow_target_pool.h"
#include "resources/texture_library.h"
#include "scene/model/scene_library.h"
#include "script/script_layer.h"
#include "services/demo_clock.h"
#include "services/singletons.h"
#include "services/state_block_cache.h"
#include "shell/loading_screen.h"
#include "timeline/channel.h"
#include "timeline/command_list.h"
#include "timeline/script_loader.h"

#include <string>

namespace {

template <class T, class... Arguments>
void createIfAbsent(T*& singleton, Arguments&&... arguments)
{
    // An existing object is kept and the arguments are dropped, so a second call changes nothing.
    if (!singleton)
        singleton = new T(std::forward<Arguments>(arguments)...);
}

template <class T>
void destroyIfPresent(T*& singleton)
{
    if (!singleton)
        return;
    delete singleton;
    // Nulling the pointer lets a later createIfAbsent make a fresh object and makes a second
    // destroy do nothing.
    singleton = nullptr;
}

void log(const char* line)
{
    OutputDebugStringA(line);
}

// Reloads in the preview tool run without a loading screen.
void beginLoadingStage(std::int32_t stage)
{
    if (!loadingScreen)
        return;
    loadingScreen->stage = stage;
    loadingScreen->draw(0);
}

}  // namespace

bool startUp(CommandList& commands, DemoClock& clock)
{
    if (!openDisplay())
        return false;
    showLoadingScreen();
    log("Lumenforge: Init stage 1/4 - Decompressing archive\r\n");
    // A DataArchive is made only when no ShowFiles is set; one already present, such as the
    // preview tool's folder, is used as it is.
    if (!dataArchive)
        dataArchive = new DataArchive();
    loadContent(commands);
    log("Lumenforge: Init stage 4/4 - Loading music\r\n");
    beginLoadingStage(3);
    musicPlayer->load(displayContext->window);
    closeLoadingScreen();
    // The archive is needed only while loading, so it goes once the music has loaded, before the
    // clock and playback start.
    destroyIfPresent(dataArchive);
    clock.start();
    musicPlayer->play();
    log("Lumenforge: Initialization completed successfully\r\n");
    return true;
}

bool openDisplay(const DisplayPlacement& placement)
{
    InitCommonControls();
    // The seed is one heap integer holding the tick count at start-up.
    createIfAbsent(randomSeed, GetTickCount());
    createIfAbsent(musicPlayer);
    createIfAbsent(displayContext);
    displayContext->placement = placement;
    // When initialise fails, all three objects are destroyed again in reverse order, even if they
    // existed before this call.
    if (displayContext->initialise())
        return true;
    destroyIfPresent(displayContext);
    destroyIfPresent(musicPlayer);
    destroyIfPresent(randomSeed);
    return false;
}

void showLoadingScreen()
{
    createIfAbsent(loadingScreen);
    // Loaders report through progressReport from here on, and stage 0 is drawn at 0 per cent at
    // once.
    progressReport = loadingScreen;
    beginLoadingStage(0);
}

void closeLoadingScreen()
{
    // The pointer is cleared before the screen is deleted, so no loader reports into a deleted
    // object.
    progressReport = nullptr;
    destroyIfPresent(loadingScreen);
}

void loadContent(CommandList& commands)
{
    log("Lumenforge: Init stage 1/4 - Allocating render targets\r\n");
    createIfAbsent(renderTargetLibrary);
    createIfAbsent(shadowTargetPool);

    log("Lumenforge: Init stage 2/4 - Loading textures\r\n");
    beginLoadingStage(1);
    createIfAbsent(textureLibrary);
    log("Lumenforge: Init stage 2/4 - Loading shaders\r\n");
    createIfAbsent(shaderLibrary);
    log("Lumenforge: Init stage 2/4 - Initializing Python interpreter\r\n");
    createIfAbsent(scriptLayer);

    log("Lumenforge: Init stage 3/4 - Loading scenes\r\n");
    beginLoadingStage(2);
    createIfAbsent(sceneLibrary);
    sceneLibrary->loadSceneList();
    log("Lumenforge: Init stage 3/4 - Loading script\r\n");
    loadScript(commands);
}

void unloadContent(CommandList& commands)
{
    // Channels only point at effects; they are emptied before the commands that own them go.
    resetChannels();
    commands.clear();
    destroyIfPresent(sceneLibrary);
    destroyIfPresent(scriptLayer);
    destroyIfPresent(shaderLibrary);
    destroyIfPresent(textureLibrary);
    destroyIfPresent(shadowTargetPool);
    destroyIfPresent(renderTargetLibrary);
    // Blocks recorded during the show are deleted here, through the device, while the display
    // context still exists.
    StateBlockRegistry::instance().releaseAll();
}

void shutDown(CommandList& commands, std::int32_t lastFrameTime)
{
    OutputDebugStringA(
        ("Lumenforge: Execution stops at " + formatDemoTime(lastFrameTime) + "\r\n").c_str());
    musicPlayer->stop();
    destroyAll(commands);
}

void destroyAll(CommandList& commands)
{
    unloadContent(commands);
    destroyIfPresent(dataArchive);
    closeLoadingScreen();
    // This runs again because closing the loading screen draws one last frame, which can record
    // the overlay blocks anew.
    StateBlockRegistry::instance().releaseAll();
    // The display context goes only after every block has been deleted, since deletion goes
    // through the device it owns.
    destroyIfPresent(displayContext);
    destroyIfPresent(musicPlayer);
    destroyIfPresent(randomSeed);
}
