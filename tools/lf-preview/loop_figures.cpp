/*
 * Gathers the process figures printed after each loop. Resident memory comes from /proc/self/statm
 * and descriptors are counted in /proc/self/fd; these are joined with the live GL objects and the
 * caller's wall time and frames.
 */
#include "loop_figures.h"

#include "platform/d3d8/gl_object_count.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The second number of /proc/self/statm: resident pages.
std::int64_t residentKb()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    // statm counts pages: with 4096-byte pages, 1000 resident pages give 4000 kB. An unreadable
    // file gives 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The entries of /proc/self/fd, less the one the listing itself holds open.
std::int64_t openDescriptors()
{
    std::int64_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    // The guard keeps an unlistable directory at 0 rather than -1.
    return count > 0 ? count - 1 : 0;
}

}  // namespace

LoopFigures measureLoop(std::int64_t wallMs, std::int64_t frames)
{
    return {wallMs, frames, residentKb(), d3d8::liveGlObjects(), openDescriptors()};
}

std::string loopFiguresLine(int loop, const LoopFigures& figures)
{
    return "loop " + std::to_string(loop) + ": " + std::to_string(figures.wallMs) + " ms, " +
           std::to_string(figures.frames) + " frames, " +
           std::to_string(figures.residentKb) + " kB resident, " +
           std::to_string(figures.glObjects) + " GL objects, " +
           std::to_string(figures.descriptors) + " descriptors";
}
