#pragma once
// The D3DX 8 utility library as the system uses it.
#include "platform/d3dx8/error_string.h"
#include "platform/d3dx8/font.h"
#include "platform/d3dx8/math.h"
#include "platform/d3dx8/matrix_stack.h"
#include "platform/d3dx8/texture.h"
