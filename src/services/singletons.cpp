#include "services/singletons.h"

std::uint32_t* randomSeed = nullptr;
MusicPlayer* musicPlayer = nullptr;
DisplayContext* displayContext = nullptr;
LoadingScreen* loadingScreen = nullptr;
ShowFiles* dataArchive = nullptr;
RenderTargetLibrary* renderTargetLibrary = nullptr;
ShadowTargetPool* shadowTargetPool = nullptr;
TextureLibrary* textureLibrary = nullptr;
ShaderLibrary* shaderLibrary = nullptr;
ScriptLayer* scriptLayer = nullptr;
SceneLibrary* sceneLibrary = nullptr;
IDirect3DDevice8* d3dDevice = nullptr;
