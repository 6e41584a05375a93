#pragma once
// Load failures and the few fatal run-time conditions travel as exceptions that carry only a
// text: a plain C string for fixed messages, a standard string for composed ones. WinMain is
// the one place that catches them (both kinds, nothing else) and shows the text to the user.
#include <string>

[[noreturn]] inline void raiseFailure(const char* text)
{
    throw text;
}

[[noreturn]] inline void raiseFailure(std::string text)
{
    throw text;
}
