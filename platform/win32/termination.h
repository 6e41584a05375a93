#pragma once
// SIGINT and SIGTERM (platform-internal): they end the run as closing the window does. The
// signal handler only notes the request; the message pump turns it into the close button of
// the show's window (WM_SYSCOMMAND/SC_CLOSE), so the program shuts down the normal way. Code
// that pumps no messages (loading) leaves the request waiting for the next pump, as a click
// on the close button would wait. A second signal before the request is taken ends the
// process at once, as the signal does by default.
namespace win32 {

// Installs the handlers (the player's process entry does, before WinMain). A signal that the
// process inherited as ignored (a shell's background job, nohup) stays ignored.
void installTerminationHandlers();

// Called by the message pump: a waiting request becomes the close button of the first
// visible top-level window; without such a window it waits on.
void deliverTerminationRequest();

}  // namespace win32
