#pragma once
// The figures a show playing over and over (lf-preview --loop, the looping test player) prints
// after each loop, to show that nothing grows from loop to loop: the loop's wall time, the
// process's resident memory, the GL objects the device holds and the open file descriptors,
// beside the frames the loop drew. One line, "loop N: W ms, F frames, R kB resident, G GL
// objects, D descriptors", which the long-run benchmark and the loop test read.
#include <cstdint>
#include <string>

struct LoopFigures {
    std::int64_t wallMs = 0;
    std::int64_t frames = 0;
    std::int64_t residentKb = 0;
    std::int64_t glObjects = 0;
    std::int64_t descriptors = 0;
};

// The process's figures now, with the loop's wall time and frames as its caller counted them.
LoopFigures measureLoop(std::int64_t wallMs, std::int64_t frames);

std::string loopFiguresLine(int loop, const LoopFigures& figures);
