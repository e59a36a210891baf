#pragma once
// The debugger channel. No debugger listens on this platform: the text goes to standard error while the
// environment variable ZU_DEBUG_OUTPUT is set (to anything but an empty value), and nowhere otherwise.
#include "platform/base/WinTypes.h"

// Writes the text as it is (UTF-8 on stderr, no line break added); a null text writes nothing.
ZU_WINAPI void OutputDebugStringW(LPCWSTR lpOutputString);
// The narrow text is read as the ANSI code page.
ZU_WINAPI void OutputDebugStringA(LPCSTR lpOutputString);
