#pragma once
// The capture stream's wire format, shared by the player (writer) and lf-capture (reader):
// a sequence of packets, each a header of four little-endian 32-bit words followed by
// `bytes` of payload. Frames and sound travel in one stream, so a reader that takes packets
// in order can never be blocked by a writer waiting on a second channel.
//
//   kFramePacket: a = width, b = height; payload width x height x 4 bytes of RGBA, top row
//                 first; one packet per presented frame of the show, in order.
//   kSoundPacket: a = sample rate, b = channels; payload interleaved signed 16-bit samples,
//                 contiguous from virtual time 0 (the first sample lines up with frame 0).
#include <cstdint>

namespace win32 {

constexpr std::uint32_t kFramePacket = 0x4D415246;  // "FRAM"
constexpr std::uint32_t kSoundPacket = 0x4E554F53;  // "SOUN"

struct CapturePacketHeader {
    std::uint32_t tag = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t bytes = 0;
};
static_assert(sizeof(CapturePacketHeader) == 16);

}  // namespace win32
