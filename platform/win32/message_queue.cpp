/*
 * Keeps one process-wide queue of posted messages plus a pending-quit flag and exit code, and
 * implements the message loop over them. Each PeekMessageA first pumps SDL events into the queue
 * and delivers any termination request. It then hands out, in priority order, the first matching
 * posted message, then WM_QUIT, then a WM_PAINT made on the spot.
 */
#include "platform/win32/message_queue.h"

#include "platform/win32/input.h"
#include "platform/win32/termination.h"
#include "platform/win32/time.h"
#include "platform/win32/window_table.h"

#include <deque>

namespace win32 {
namespace {

struct MessageQueue {
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
};

MessageQueue& queue()
{
    static MessageQueue instance;
    return instance;
}

bool inRange(UINT message, UINT filterMin, UINT filterMax)
{
    // Both bounds at 0 is the no-filter case and accepts every message.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

// A window filter takes the window's own messages and those of its descendants.
bool matchesWindow(HWND target, HWND filter)
{
    if (!filter)
        return true;
    // Walks up the parents, so a filter on a top-level window also takes its children's messages.
    // A null target (a thread message) matches only a null filter.
    for (HWND window = target; window; window = GetParent(window)) {
        if (window == filter)
            return true;
    }
    return false;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{window, message, wParam, lParam, GetTickCount(), lastMousePosition()};
}

HWND windowNeedingPaint(HWND filter)
{
    // The first window in liveWindows order wins, so when several need painting they are handed
    // out one per call.
    for (HWND window : liveWindows()) {
        const WindowRecord* record = findWindow(window);
        if (record->needsPaint && (record->style & WS_VISIBLE) && record->procedure && matchesWindow(window, filter))
            return window;
    }
    return nullptr;
}

}  // namespace

void postToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, QueueEnd end)
{
    MSG posted = makeMessage(window, message, wParam, lParam);
    if (end == QueueEnd::front)
        queue().posted.push_front(posted);
    else
        queue().posted.push_back(posted);
}

}  // namespace win32

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!message)
        return FALSE;
    win32::pumpSdlEvents();
    win32::deliverTerminationRequest();
    win32::MessageQueue& queue = win32::queue();
    for (auto entry = queue.posted.begin(); entry != queue.posted.end(); ++entry) {
        if (!win32::matchesWindow(entry->hwnd, window) || !win32::inRange(entry->message, filterMin, filterMax))
            continue;
        *message = *entry;
        if (removeFlags & PM_REMOVE)
            queue.posted.erase(entry);
        return TRUE;
    }
    // WM_QUIT comes once the posted messages are drained, whatever the filter.
    if (queue.quitPosted) {
        *message = win32::makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        // Only a removing call clears the flag; a plain peek reports WM_QUIT again next time.
        if (removeFlags & PM_REMOVE)
            queue.quitPosted = false;
        return TRUE;
    }
    // WM_PAINT is never queued: it is made while a window needs painting, until BeginPaint.
    if (win32::inRange(WM_PAINT, filterMin, filterMax)) {
        if (HWND painted = win32::windowNeedingPaint(window)) {
            *message = win32::makeMessage(painted, WM_PAINT, 0, 0);
            // Nothing is cleared here, so the same window keeps getting WM_PAINT until it is
            // painted, even with PM_REMOVE.
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (!message)
        return -1;
    // Each miss waits up to 50 ms in WaitMessage before peeking again, so the loop does not spin.
    // A removed WM_QUIT ends it with FALSE.
    while (!PeekMessageA(message, window, filterMin, filterMax, PM_REMOVE))
        WaitMessage();
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    // Keys with no character (a negative result) still return TRUE but queue nothing.
    const int character = win32::characterForKey(message->wParam);
    if (character >= 0) {
        // The character is the next message the queue hands out.
        win32::postToQueue(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                           static_cast<WPARAM>(character), message->lParam, win32::QueueEnd::front);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WaitMessage()
{
    win32::pumpSdlEvents();
    win32::deliverTerminationRequest();
    const win32::MessageQueue& queue = win32::queue();
    // Returns at once when something PeekMessageA would hand out is already present.
    if (!queue.posted.empty() || queue.quitPosted || win32::windowNeedingPaint(nullptr))
        return TRUE;
    // Waits at most 50 ms: a device lost through the fault hook, or any state that changes
    // without a message, is then looked at again by the caller's loop.
    win32::waitForSdlEvent(50);
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window posts a thread message, which only peeks with a null window filter receive.
    if (window && !win32::findWindow(window))
        return FALSE;
    win32::postToQueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    win32::MessageQueue& queue = win32::queue();
    // Only sets the flag. A later call overwrites the exit code, and posted messages are still
    // handed out first.
    queue.quitPosted = true;
    queue.quitCode = exitCode;
}
