#pragma once
// A compiled shader file (.vso / .pso) back to assembly text that assembles to the same
// instructions: the version line, then one instruction per line. The file is read with the
// device's own decoder, so what it refuses is refused here with the same reason.
#include <string>

namespace lfshader {

// The text of the shader in `bytes` (little-endian 32-bit tokens). Comment tokens are left
// out and counted in a comment line, as are tokens after the end token. Throws ToolError
// "file: reason" for a stream the device would refuse.
std::string disassembleShader(const std::string& bytes, const std::string& fileName);

} // namespace lfshader
