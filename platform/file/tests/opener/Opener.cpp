// The second process of the share-mode tests: opens a file as told, prints the Win32 error of the open (0 when it
// opened) and, when asked to hold it, keeps it open until its standard input ends.
#include "platform/file/File.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zu-file-opener <windows path> <access hex> <share hex> <hold 0|1>\n");
    return 2;
  }
  const std::u16string path = zu::ToUtf16(argv[1]);
  const DWORD access = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 16));
  const DWORD share = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 16));
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  std::printf("%lu\n", h == INVALID_HANDLE_VALUE ? static_cast<unsigned long>(GetLastError()) : 0ul);
  std::fflush(stdout);
  if (h == INVALID_HANDLE_VALUE) return 1;
  if (argv[4][0] == '1') {
    char c;
    while (read(0, &c, 1) > 0) {
    }
  }
  CloseHandle(h);
  return 0;
}
