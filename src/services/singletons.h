#pragma once
// The process-wide singletons: global owning pointers, null until created. WinMain creates
// them in this order and destroys them in reverse; each is created only if absent and
// destroyed only if present.
#include <cstdint>

struct IDirect3DDevice8;
class MusicPlayer;
class DisplayContext;
class ShowFiles;
class RenderTargetLibrary;
class ShadowTargetPool;
class TextureLibrary;
class ShaderLibrary;
class ScriptLayer;
class SceneLibrary;

// The pseudo-random state particle systems step; seeded from GetTickCount at start-up.
extern std::uint32_t* randomSeed;
extern MusicPlayer* musicPlayer;
extern DisplayContext* displayContext;
// The show's files while loading: the archive appended to the player (a `DataArchive`), or
// the content folder the preview tool serves.
extern ShowFiles* dataArchive;
extern RenderTargetLibrary* renderTargetLibrary;
extern ShadowTargetPool* shadowTargetPool;
extern TextureLibrary* textureLibrary;
extern ShaderLibrary* shaderLibrary;
extern ScriptLayer* scriptLayer;
extern SceneLibrary* sceneLibrary;

// The device, owned by the DisplayContext: set by device creation, released by its
// destructor.
extern IDirect3DDevice8* d3dDevice;
