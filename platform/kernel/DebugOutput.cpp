/*
 * Converts debug strings to UTF-8 and writes them, flushed at once, to standard error. Both entry
 * points return early on null text or when the switch is off.
 */
#include "platform/kernel/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"

namespace {

// Read on every call, so a test can switch the channel on and off.
bool Listening() {
  const char* value = std::getenv("ZU_DEBUG_OUTPUT");
  return value != nullptr && *value != '\0';
}

void Write(const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString == nullptr || !Listening()) return;
  // The last error is restored after the write, so printing does not disturb a caller's later
  // GetLastError.
  DWORD saved = GetLastError();
  Write(zu::ToUtf8(lpOutputString));
  SetLastError(saved);
}

void OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr || !Listening()) return;
  DWORD saved = GetLastError();
  Write(zu::ToUtf8(zu::Cp1252ToUtf16(lpOutputString)));
  SetLastError(saved);
}
