#include "platform/win32/debug_output.h"

#include <cstdio>
#include <cstring>

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    // Unchanged bytes (the "\r\n" line ends included), unbuffered, so lines interleave with
    // other stderr output in the order they were made.
    std::fwrite(text, 1, std::strlen(text), stderr);
    std::fflush(stderr);
}
