#pragma once
// Where Windows paths live on Linux. Every path below a drive maps below the root ($ZU_ROOT):
//   C:\a\b            -> $ZU_ROOT/c/a/b        (any drive A: to Y: likewise, letter in lower case)
//   Z:\a\b            -> /a/b                  (drive Z: is the Linux root)
//   \\server\share\a  -> $ZU_ROOT/unc/server/share/a   (names kept as written)
//   \\?\C:\a, \\.\C:\a, \\?\UNC\server\share\a        -> as the forms without the prefix
// "/" counts as "\"; relative paths ("a", "\a", "C:a") resolve against the process's current directory; ".." never
// climbs above a drive or share root, also in the "\\?\" form, so no Windows path escapes its drive folder.
// Other "\\?\" and "\\.\" names are devices: they have no Linux place (see IsDevicePath).
// Names match without regard to case, as on Windows: where the exact path is missing, each name takes the one entry
// of its folder that equals it in ordinal upper case; names with no such entry stay as written (so a new file keeps
// its caller's spelling). The folder is read only for a name missing as written.
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

namespace zu {

// The full Windows form of a path, as GetFullPathNameW gives it: separators unified, runs of them collapsed,
// "." and ".." resolved, trailing dots and blanks of the last name trimmed (not for "\\?\" paths, which keep their
// prefix). Returns 0 or a Win32 error (123 empty or malformed, 206 longer than 32767 characters).
ZU_API DWORD GetFullWindowsPath(std::u16string_view path, std::u16string& full);

// The Linux path of a Windows path, or a Win32 error: 123 (a character Windows never allows in a name, a bad
// drive), 53 (a UNC path without a share), 2 (a device name), 206 (too long), 1921 (a name missing as written that
// several entries of its folder match without regard to case). A trailing separator is kept.
ZU_API DWORD MapToLinuxPath(std::u16string_view windowsPath, std::string& linuxPath);

// The same; on failure the result is empty and the thread's last error holds the code.
ZU_API std::string ToLinuxPath(std::u16string_view windowsPath);

// The Windows form of a Linux path (relative ones against the current directory): below a drive folder of the
// root "C:\…", below its unc folder "\\server\share\…", anywhere else "Z:\…".
ZU_API std::u16string ToWindowsPath(const std::string& linuxPath);

// True for "\\?\" and "\\.\" names that are neither drive nor UNC paths ("\\.\pipe\x", "\\?\usb#vid_…").
ZU_API bool IsDevicePath(std::u16string_view path);

// The process's current directory in Windows form ("C:\work" or "Z:\tmp"), without a trailing separator
// except at a root. Empty when the Linux current directory is gone.
ZU_API std::u16string CurrentWindowsDirectory();

}  // namespace zu
