#pragma once
// A visual effect: its time window, the render target it draws into, and its per-frame
// drawing. Effects are created by name through the EffectRegistry while the script loads and
// are owned by the Animate command that asked for them; channels only point at them.
#include <cstdint>

class Effect {
public:
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Virtual operations in their fixed order: destructor, render, onEvent, release.
    virtual ~Effect();
    // Draws the frame for `elapsed` ms since start, between the frame's scene begin and end,
    // with the device as the channels drawn before left it.
    virtual void render(std::int32_t elapsed) = 0;
    // Two values forwarded by an EffectEvent command; ignored unless a kind says otherwise.
    virtual void onEvent(std::int32_t a, std::int32_t b);
    // Drops device-dependent state the effect created itself; the next render rebuilds it.
    // Called at expiry and before every device reset, possibly several times.
    virtual void release();

    // Written by the registry after the kind's factory has built the object; the kinds'
    // constructors leave them alone.
    // Demo time of elapsed time 0.
    std::int32_t start = 0;
    // Demo time at which the effect expires.
    std::int32_t end = 0;
    // Render target slot drawn into; 0 is the back buffer. Changed by SetTarget.
    std::int32_t target = 0;
};
