#pragma once
// How long a packed show's timeline runs, read with the player's own archive reader (run as
// lf-unpack, which keeps UnRAR out of lf-capture and its GPL-licensed encoders) and record
// code: the latest of every command's time and every Animate's end (its time plus its
// duration). The show ends on the first frame at or after it (the loading screen comes
// before). Raises std::runtime_error naming the show when its archive cannot be read.
#include <cstdint>
#include <string>

std::int64_t showLengthMs(const std::string& show);
