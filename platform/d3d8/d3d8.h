#pragma once
// Direct3D 8 as the system's code sees it: types, constants, capabilities, interfaces and the
// one entry point. Rendered with OpenGL 3.3 core (platform/d3d8 implementation files).
#include "platform/d3d8/d3d8_caps.h"
#include "platform/d3d8/d3d8_constants.h"
#include "platform/d3d8/d3d8_interfaces.h"
#include "platform/d3d8/d3d8_types.h"

// Creates the Direct3D object; null for any SDK version other than D3D_SDK_VERSION (220) or
// when no OpenGL 3.3 context can be made on this machine.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
