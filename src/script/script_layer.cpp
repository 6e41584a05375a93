/*
 * Constructing the layer only writes a notice to the debug output.
 */
#include "script/script_layer.h"

#include "platform/win32/windows.h"

ScriptLayer::ScriptLayer()
{
    OutputDebugStringA("Lumenforge: Python interpreter not included in build\r\n");
}
