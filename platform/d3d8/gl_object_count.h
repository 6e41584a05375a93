#pragma once
// How many GL objects the device layer holds at this moment: textures, renderbuffers,
// framebuffers, buffers, vertex arrays, samplers, queries and programs, counted where they are
// made and deleted. Objects that live only inside one call (a shader while its program links,
// the framebuffer of one resolve) are not counted. Long runs read it to check that the count
// stays flat from loop to loop; GL calls come from one thread, the count is atomic for readers
// on others.
#include <atomic>
#include <cstdint>

namespace d3d8 {

inline std::atomic<std::int64_t> liveGlObjectCount{0};

inline void countGlObjects(std::int64_t change)
{
    liveGlObjectCount += change;
}

inline std::int64_t liveGlObjects()
{
    return liveGlObjectCount.load();
}

}  // namespace d3d8
