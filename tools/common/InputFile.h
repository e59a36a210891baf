#pragma once
// A file a user names on a tool's command line, read whole or refused in words: the tools and stand-ins say the
// same thing for the same fault ("PATH does not exist", "PATH is a directory", "PATH is empty", "PATH cannot be
// read (access denied)"), and never take a directory, a device or a pipe that never ends for a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace zu::tools {

enum class InputFault { None, Missing, Directory, NotAFile, Empty, Unreadable, TooLarge };

struct InputFileRules {
  bool emptyAllowed = false;
  size_t maxBytes = size_t{1} << 30;
};

// Why `path` cannot be opened or read, in words that name it; empty when `fault` is None.
inline std::string InputFaultText(const std::string& path, InputFault fault, int error = 0) {
  switch (fault) {
    case InputFault::None: return {};
    case InputFault::Missing: return path + " does not exist";
    case InputFault::Directory: return path + " is a directory, not a file";
    case InputFault::NotAFile: return path + " is not a regular file";
    case InputFault::Empty: return path + " is empty";
    case InputFault::Unreadable:
      return path + " cannot be read (" + (error == EACCES || error == EPERM ? std::string("access denied")
                                                                              : std::string(std::strerror(error))) +
             ")";
    case InputFault::TooLarge: return path + " is too large";
  }
  return path + " cannot be read";
}

// Reads the whole regular file; on a fault `error` says why and `bytes` is left empty.
inline bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                          InputFileRules rules = {}) {
  bytes.clear();
  error.clear();
  auto fail = [&](InputFault fault, int err = 0) {
    bytes.clear();
    error = InputFaultText(path, fault, err);
    return false;
  };
  struct stat st{};
  if (path.empty()) return fail(InputFault::Missing);
  if (stat(path.c_str(), &st) != 0) return fail(errno == ENOENT || errno == ENOTDIR ? InputFault::Missing
                                                                                     : InputFault::Unreadable,
                                                errno);
  if (S_ISDIR(st.st_mode)) return fail(InputFault::Directory);
  if (!S_ISREG(st.st_mode)) return fail(InputFault::NotAFile);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(InputFault::Unreadable, errno);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return fail(InputFault::Unreadable, err);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > rules.maxBytes) {
      close(fd);
      return fail(InputFault::TooLarge);
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (bytes.empty() && !rules.emptyAllowed) return fail(InputFault::Empty);
  return true;
}

// The fault of an input that another layer opens by name; None when it is a readable, non-empty regular file.
inline InputFault CheckInputFile(const std::string& path, int& error, bool emptyAllowed = false) {
  error = 0;
  struct stat st{};
  if (path.empty()) return InputFault::Missing;
  if (stat(path.c_str(), &st) != 0) {
    error = errno;
    return errno == ENOENT || errno == ENOTDIR ? InputFault::Missing : InputFault::Unreadable;
  }
  if (S_ISDIR(st.st_mode)) return InputFault::Directory;
  if (!S_ISREG(st.st_mode)) return InputFault::NotAFile;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return InputFault::Unreadable;
  }
  close(fd);
  if (st.st_size == 0 && !emptyAllowed) return InputFault::Empty;
  return InputFault::None;
}

// CheckInputFile's fault in words; empty when the file may be opened.
inline std::string CheckInputFileText(const std::string& path, bool emptyAllowed = false) {
  int error = 0;
  const InputFault fault = CheckInputFile(path, error, emptyAllowed);
  return InputFaultText(path, fault, error);
}

}  // namespace zu::tools
