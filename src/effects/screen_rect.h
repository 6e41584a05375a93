#pragma once
// The pixel rectangle of a render target's viewport, shared by the screen-space effects. Every
// such effect reads its target through here, so an index that names no slot (SetTarget may
// point an effect anywhere) is never read: the frame is skipped instead.
#include "platform/win32/windows.h"
#include "resources/render_target_library.h"

#include <optional>

// The target's viewport as (X, Y, X + Width, Y + Height); none when the slot does not exist
// or has no surface to draw into.
std::optional<RECT> targetViewportRect(std::int32_t target);

// The value of an animated fraction clamped to [0, 1].
float clampUnit(float value);
