#pragma once
// The capture stream of headless runs: LUMENFORGE_CAPTURE_STREAM=FD names a file descriptor
// the run inherited (lf-capture's pipe); every presented frame and every mixed block of
// sound goes there as a packet (platform/win32/capture_packets.h). Called by the device
// (main thread) and the audio engine (its pump thread); packets never interleave. A reader
// that goes away ends the run as it ends any pipeline's writer (SIGPIPE); should that signal
// be ignored, writing stops and the run goes on uncaptured.
#include <cstdint>

namespace win32 {

bool captureStreamEnabled();
// rgba: width x height x 4 bytes, top row first.
void captureStreamWriteFrame(unsigned width, unsigned height, const unsigned char* rgba);
// Interleaved 16-bit samples at the engine's rate and channel count.
void captureStreamWriteSound(const std::int16_t* samples, int frames, int sampleRate, int channels);

}  // namespace win32
