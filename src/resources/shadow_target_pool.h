#pragma once
// The pool of shadow-map render textures with their shared colour target and depth surface.
// This first version holds no entries: start-up creates it in its place and the device-restore
// path calls its release and re-create steps; the entries join with the resource libraries.
class ShadowTargetPool {
public:
    ShadowTargetPool() = default;
    ShadowTargetPool(const ShadowTargetPool&) = delete;
    ShadowTargetPool& operator=(const ShadowTargetPool&) = delete;

    // Around a device reset: drop every device object, then make them again.
    void releaseDeviceObjects() {}
    void createDeviceObjects() {}
};
