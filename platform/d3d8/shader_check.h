#pragma once
// Whether the device runs a decoded shader program: the translation CreateVertexShader and
// CreatePixelShader make before they hand out a handle, with the default draw-time state.
// The shader tool asks the same question so that it writes nothing the device would refuse.
#include <string>

#include "platform/d3d8/shader_tokens.h"

namespace d3d8 {

// False with the reason in `error` when the program breaks a rule of its version that the
// token decoder alone does not see (a register read before it is written, texture
// instructions after arithmetic, a matrix reaching past its register file, ...).
bool translatable(const shader::Program& program, std::string* error);

}  // namespace d3d8
