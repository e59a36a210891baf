#pragma once
// Internal: what the files of the module library share (images in the process, the loader lock, failure values).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinError.h"

namespace zu::module::detail {

// One ELF object mapped into this process; its HMODULE is the address it is mapped at, as on Windows.
struct Image {
  HMODULE base = nullptr;
  std::string path;  // absolute Linux path
  bool main = false;
};

HMODULE MainModule();
// The image that holds an address (false when none does).
bool ImageFromAddress(const void* address, Image& out);
// The image mapped at exactly this base (false for any other address).
bool ImageFromBase(HMODULE base, Image& out);
// Every image of the process, the main executable first (the kernel's vDSO left out).
std::vector<Image> LoadedImages();

// The Windows file name of an image: "Z:\…\X.dll" for X.so, "…\name.exe" for the executable.
std::u16string WindowsImageName(const Image& image);
// The last name of a path, after its last "\" or "/".
std::u16string_view BaseName(std::u16string_view path);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string LowerAscii(std::u16string_view s);

// Copies a name out as the module-name functions do: terminated; when the buffer is too small, cut to nSize - 1
// characters and the terminator, nSize returned and last error ERROR_INSUFFICIENT_BUFFER.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, DWORD nSize);

// Held while the module table changes and around DllMain (recursive, as Windows's loader lock: DllMain may load).
std::recursive_mutex& LoaderLock();

// Sets the last error and answers the Windows failure value of the caller's type.
template <class T>
T Fail(DWORD err, T value) {
  SetLastError(err);
  return value;
}

}  // namespace zu::module::detail
