// zu-rundll32: the project's rundll32. Loads the library its command line names and calls the entry with the
// rest of the line, as rundll32 does: ENTRYW(window, instance, wide text, show) when the library has it, else
// ENTRY with the text in the ANSI code page. Exit: the entry's process ends with 0; 1 when the library or the
// entry cannot be found; 2 for a line without "DLL,ENTRY".
//
// rundll32 is a windowed program: it has no console, and it never holds its starter's standard handles (a
// status monitor outlives the print that started it, and `zu-print ... | cat` must end with the print). Its
// standard input is the null device; its output goes to the file ZU_RUNDLL32_LOG names (appended), else to the
// null device.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/module/CommandLine.h"
#include "platform/module/Library.h"
#include "platform/user/UserTypes.h"
#include "sim/rundll32/RunDll32Line.h"
#include "tools/common/ErrorText.h"

namespace {

using EntryW = void (*)(HWND, HINSTANCE, LPWSTR, int);
using EntryA = void (*)(HWND, HINSTANCE, LPSTR, int);

constexpr const char kUsage[] =
    "usage: zu-rundll32 DLL,ENTRY [TEXT]\n"
    "Loads DLL (a Windows path below $ZU_ROOT or Z:\\..., X.dll loads X.so) and calls ENTRYW(window, instance,\n"
    "TEXT, show), else ENTRY with TEXT in the ANSI code page, as rundll32 does; the system starts it as\n"
    "RunDLL32.exe (ZU_STANDINS=\"RunDLL32.exe=PATH\"). Exit 0 when the entry returned, 1 when the library or the\n"
    "entry cannot be found, 2 for a line without DLL,ENTRY. Once the entry is found it keeps none of its starter's\n"
    "standard handles (a windowed program has no console): the null device, or the file ZU_RUNDLL32_LOG names.\n";

// Puts the null device (or the log) in place of the standard handles the process was started with.
void LeaveTheStartersHandles() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const char* log = std::getenv("ZU_RUNDLL32_LOG");
  int out = log != nullptr && *log != 0 ? open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  if (out < 0) out = null;
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  if (out >= 0 && out != null) close(out);
  if (null >= 0) close(null);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  zu::rundll32::Line line;
  if (!zu::rundll32::Parse(GetCommandLineW(), line)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HMODULE hModule = LoadLibraryW(line.dll.c_str());
  if (hModule == nullptr) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "zu-rundll32: cannot load %s: %s\n", zu::ToUtf8(line.dll).c_str(),
                 zu::tools::Win32ErrorText(error).c_str());
    return 1;
  }
  const std::string entry = zu::ToUtf8(line.entry);
  std::vector<WCHAR> text(line.text.begin(), line.text.end());
  text.push_back(0);
  const FARPROC pWideProc = GetProcAddress(hModule, (entry + "W").c_str());
  if (auto pWide = reinterpret_cast<EntryW>(reinterpret_cast<void (*)()>(pWideProc))) {
    LeaveTheStartersHandles();
    pWide(nullptr, reinterpret_cast<HINSTANCE>(hModule), text.data(), SW_SHOWNORMAL);
    return 0;
  }
  if (auto pAnsi = reinterpret_cast<EntryA>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, entry.c_str())))) {
    const int cb = WideCharToMultiByte(CP_ACP, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> ansi(cb > 0 ? cb : 1, 0);
    if (cb > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), -1, ansi.data(), cb, nullptr, nullptr);
    LeaveTheStartersHandles();
    pAnsi(nullptr, reinterpret_cast<HINSTANCE>(hModule), ansi.data(), SW_SHOWNORMAL);
    return 0;
  }
  std::fprintf(stderr, "zu-rundll32: %s has no entry %s\n", zu::ToUtf8(line.dll).c_str(), entry.c_str());
  return 1;
}
