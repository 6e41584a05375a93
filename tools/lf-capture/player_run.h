#pragma once
// A packed show run as a child process for capture: headless, on the virtual clock at the
// asked frame rate, its back buffer at the asked size (the size also joins the adapter's
// mode list), no multisampling, its frames and sound on one pipe (the capture stream, see
// platform/win32/capture_packets.h). The run gets a scratch settings folder of its own, so
// the user's remembered settings are neither used nor changed; its debug output goes to a
// log in that folder, shown when the run fails. It runs in lf-capture's current directory,
// where the show looks for its music.
#include "capture_options.h"
#include "platform/win32/capture_packets.h"

#include <cstdint>
#include <string>
#include <vector>

class PlayerRun {
public:
    // Starts the show; raises std::runtime_error when it cannot.
    explicit PlayerRun(const CaptureOptions& options);
    ~PlayerRun();
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;

    // The next packet with its payload; false at the end of the stream or when a signal
    // interrupted the wait. Raises std::runtime_error on a malformed stream.
    bool next(win32::CapturePacketHeader& header, std::vector<std::uint8_t>& payload);
    // Stops reading and waits for the run to end (an interrupted run is ended at once).
    // Empty when it ended well or was interrupted, else what went wrong with the show's last
    // words.
    std::string finish(bool interrupted);

private:
    bool readAll(void* data, std::size_t size);
    std::string lastLogLines() const;

    std::string scratch_;
    int stream_ = -1;
    int pid_ = -1;
};
