/*
 * Gives each process-wide pointer its one definition, starting null; progressReport, which is
 * declared in its own header, is defined here with the others, so that header is included too.
 */
#include "services/singletons.h"

#include "services/progress_report.h"

std::uint32_t* randomSeed = nullptr;
MusicPlayer* musicPlayer = nullptr;
DisplayContext* displayContext = nullptr;
ProgressReport* progressReport = nullptr;
ShowFiles* dataArchive = nullptr;
RenderTargetLibrary* renderTargetLibrary = nullptr;
ShadowTargetPool* shadowTargetPool = nullptr;
TextureLibrary* textureLibrary = nullptr;
ShaderLibrary* shaderLibrary = nullptr;
ScriptLayer* scriptLayer = nullptr;
SceneLibrary* sceneLibrary = nullptr;
IDirect3DDevice8* d3dDevice = nullptr;
