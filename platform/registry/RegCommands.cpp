/*
 * Carries out the registry commands and turns each failure into an error number with a message.
 * Commands that read resolve the path to an OpenKey and use KeyOps directly, while commands that
 * change something split it into root and sub-key and go through the Win32 functions. An export
 * collects the tree into TextKeys, formats them and only then touches the file. An import takes
 * the opposite way: read, parse everything, then apply key by key.
 */
#include "platform/registry/RegCommands.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/FileStore.h"
#include "platform/base/Utf.h"
#include "platform/registry/KeyName.h"
#include "platform/registry/KeyOps.h"
#include "platform/registry/RegError.h"
#include "platform/registry/RegText.h"
#include "platform/registry/Registry.h"

namespace zu::reg {
namespace {

// Hands the error back so that a caller can fill the message and return in one statement. Access
// denied on HKCU\A reads "HKCU\A: access denied (error 5)".
DWORD Fail(DWORD error, std::string_view what, std::string& message) {
  message = std::string(what) + ": " + RegistryErrorText(error) + " (error " + std::to_string(error) + ")";
  return error;
}

std::string Utf8(std::u16string_view s) {
  return ToUtf8(s);
}

// The open key a rooted path names, as an OpenKey of the library (read access).
DWORD Resolve(std::u16string_view path, OpenKey& key, std::string& message) {
  HKEY root = nullptr;
  std::u16string sub;
  if (!ParseKeyPath(path, root, sub)) {
    message = Utf8(path) + ": unknown root key (HKLM, HKCU, HKCR or HKU)";
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<std::u16string> names;
  OpenKey rootKey;
  if (DWORD e = SplitKeyPath(sub, names)) return Fail(e, Utf8(path), message);
  if (!LookupKey(root, rootKey)) return Fail(ERROR_INVALID_HANDLE, Utf8(path), message);
  if (DWORD e = OpenSubkey(rootKey, names, key)) return Fail(e, Utf8(path), message);
  key.access = KEY_READ;
  return ERROR_SUCCESS;
}

// FormatValueLine refuses names with control characters. A listing still shows such a value, with
// its name unescaped, where an export fails instead.
std::string ValueLines(const KeySnapshot& snap) {
  std::string out;
  for (const auto& v : snap.values) {
    std::string line;
    if (!FormatValueLine(v.name, v.type, v.data, line))
      line = "\"" + Utf8(v.name) + "\"=" + FormatData(v.type, v.data);
    out += line + "\n";
  }
  return out;
}

// The key and its sub-keys, depth first in enumeration order.
DWORD Collect(const OpenKey& key, HKEY root, const std::u16string& path, std::vector<TextKey>& out,
              std::string& message) {
  KeySnapshot snap;
  if (DWORD e = SnapshotKey(key, snap)) return Fail(e, Utf8(RootName(root) + u"\\" + path), message);
  TextKey text;
  text.root = root;
  text.path = path;
  for (auto& v : snap.values) text.values.push_back(TextValue{v.name, false, v.type, v.data});
  // The parent goes in before its children, so an import meets the keys from the top down.
  out.push_back(std::move(text));
  for (const auto& s : snap.subkeys) {
    OpenKey child;
    // No leading backslash below a root: an empty path and "Software" give "Software", then "A"
    // gives "Software\A".
    std::u16string childPath = path.empty() ? s.name : path + u"\\" + s.name;
    DWORD e = OpenSubkey(key, {s.name}, child);
    // Deleted meanwhile by another process: not part of the export.
    if (e == ERROR_FILE_NOT_FOUND) continue;
    if (e) return Fail(e, Utf8(childPath), message);
    // One snapshot per level stays in memory until its whole subtree is done.
    if (DWORD e2 = Collect(child, root, childPath, out, message)) return e2;
  }
  return ERROR_SUCCESS;
}

// Where a path leads: its links followed (a link to a file not yet there included).
DWORD FollowLinks(const std::string& file, std::string& target) {
  // Returns an errno value, 0 on success; `target` then names something that is not a link, or
  // does not exist yet.
  target = file;
  // The bound ends a circle of links, which would otherwise be followed forever; 40 is also the
  // limit Linux uses.
  for (int hops = 0; hops < 40; ++hops) {
    char buf[PATH_MAX];
    ssize_t n = readlink(target.c_str(), buf, sizeof buf);
    // EINVAL means that the path is no link and ENOENT that nothing is there yet; both are the end
    // of the chain.
    if (n < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    // readlink cuts a long target without an error, so a full buffer has to count as too long.
    if (n == static_cast<ssize_t>(sizeof buf)) return ENAMETOOLONG;
    std::string link(buf, static_cast<size_t>(n));
    size_t slash = target.rfind('/');
    // A relative target counts from the folder of the link: /a/b pointing to "c" leads to /a/c,
    // and a link named without a folder leads to plain "c".
    target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  return ELOOP;
}

// The export goes where FILE leads: a link stays and its target is written; a device or a pipe is written as it
// is; a plain file is replaced whole, or left as it was when the write fails.
DWORD WriteExport(const std::string& file, const std::string& bytes, std::string& message) {
  std::string target;
  if (int err = FollowLinks(file, target)) return Fail(Win32FromErrno(err, ERROR_CANTWRITE), file, message);
  struct stat st {};
  // A target that does not exist fails stat and is created by the replacement below. A folder does
  // enter this branch; open then fails with EISDIR, which becomes ERROR_CANTWRITE.
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return Fail(Win32FromErrno(errno, ERROR_CANTWRITE), file, message);
    int err = 0;
    // A pipe or device may take only part of the bytes per call, so the loop goes on from `done`.
    // A write of 0 bytes counts as EIO, since retrying it could loop forever.
    for (size_t done = 0; done < bytes.size() && !err;) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        err = n < 0 ? errno : EIO;
      else
        done += static_cast<size_t>(n);
    }
    // close can report a write error that came late; an earlier error is kept because it is nearer
    // to the cause.
    if (close(fd) != 0 && !err) err = errno;
    return err ? Fail(Win32FromErrno(err, ERROR_CANTWRITE), file, message) : ERROR_SUCCESS;
  }
  store::WriteOptions options;
  options.locked = false;
  if (int err = store::ReplaceFile(target, bytes, options))
    return Fail(Win32FromErrno(err, ERROR_CANTWRITE), file, message);
  return ERROR_SUCCESS;
}

// Appends to `bytes`, so the caller passes an empty string. The size is not asked for beforehand,
// which lets a pipe be read too. A folder opens but fails on read, giving ERROR_CANTREAD.
DWORD ReadWhole(const std::string& file, std::string& bytes, std::string& message) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(Win32FromErrno(errno, ERROR_CANTREAD), file, message);
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      int err = errno;
      close(fd);
      return Fail(Win32FromErrno(err, ERROR_CANTREAD), file, message);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ERROR_SUCCESS;
}

// Applies one section: deletes the key, or creates it when missing and then works through its
// values in order. A section without values still creates its key. There is no rollback, so values
// written before a failure stay.
DWORD ApplyKey(const TextKey& key, std::string& message) {
  std::string where = Utf8(RootName(key.root) + u"\\" + key.path);
  if (key.remove) {
    // The path is not empty here: ParseSection refuses to remove a root, and SetCommand passes
    // `remove` as false.
    DWORD e = static_cast<DWORD>(RegDeleteTreeW(key.root, key.path.c_str()));
    // A key that is already gone is the wanted result, so the same file can be imported twice. The
    // same goes for values below.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_SUCCESS ? ERROR_SUCCESS : Fail(e, where, message);
  }
  HKEY h = nullptr;
  DWORD e = static_cast<DWORD>(
      RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
  if (e) return Fail(e, where, message);
  for (const auto& v : key.values) {
    if (v.remove) {
      e = static_cast<DWORD>(RegDeleteValueW(h, v.name.c_str()));
      if (e == ERROR_FILE_NOT_FOUND) e = ERROR_SUCCESS;
    } else {
      e = static_cast<DWORD>(RegSetValueExW(h, v.name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                                            static_cast<DWORD>(v.data.size())));
    }
    // Leaves the loop instead of returning, so that the handle is closed on failure as well.
    if (e) break;
  }
  RegCloseKey(h);
  return e ? Fail(e, where, message) : ERROR_SUCCESS;
}

// The root and sub-key of a rooted path, for the Win32 calls.
DWORD Split(std::u16string_view path, HKEY& root, std::u16string& sub, std::string& message) {
  if (ParseKeyPath(path, root, sub)) return ERROR_SUCCESS;
  message = Utf8(path) + ": unknown root key (HKLM, HKCU, HKCR or HKU)";
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

DWORD GetValueCommand(std::u16string_view key, std::u16string_view value, std::string& out, std::string& message) {
  OpenKey k;
  if (DWORD e = Resolve(key, k, message)) return e;
  Value v;
  if (DWORD e = ReadValue(k, value, v)) return Fail(e, Utf8(key) + " " + Utf8(value), message);
  out = PlainData(v.type, v.data);
  return ERROR_SUCCESS;
}

DWORD GetValuesCommand(std::u16string_view key, std::string& out, std::string& message) {
  OpenKey k;
  KeySnapshot snap;
  if (DWORD e = Resolve(key, k, message)) return e;
  if (DWORD e = SnapshotKey(k, snap)) return Fail(e, Utf8(key), message);
  out = ValueLines(snap);
  return ERROR_SUCCESS;
}

DWORD ListCommand(std::u16string_view key, std::string& out, std::string& message) {
  OpenKey k;
  KeySnapshot snap;
  if (DWORD e = Resolve(key, k, message)) return e;
  if (DWORD e = SnapshotKey(k, snap)) return Fail(e, Utf8(key), message);
  out.clear();
  // The trailing backslash tells sub-keys from the value lines that follow, which start with "@"
  // or a quote.
  for (const auto& s : snap.subkeys) out += Utf8(s.name) + "\\\n";
  out += ValueLines(snap);
  return ERROR_SUCCESS;
}

// Path root, type and data are checked before the registry is touched, so a mistyped argument does
// not leave a new empty key behind.
DWORD SetCommand(std::u16string_view key, std::u16string_view value, std::string_view type,
                 const std::vector<std::string>& data, std::string& message) {
  HKEY root = nullptr;
  std::u16string sub;
  if (DWORD e = Split(key, root, sub, message)) return e;
  DWORD t = 0;
  if (!ParseTypeName(type, t)) {
    message = std::string(type) + ": unknown type (sz, expand_sz, multi_sz, dword, qword, binary, none)";
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<BYTE> bytes;
  std::string why;
  if (DataFromArguments(t, data, bytes, why)) {
    message = why;
    return ERROR_INVALID_DATA;
  }
  // One section with one value, so that setting a value takes the same way as an import.
  TextKey k{root, sub, false, {TextValue{std::u16string(value), false, t, bytes}}};
  return ApplyKey(k, message);
}

// Opens the key without creating it. A missing value is an error here, whereas ApplyKey accepts
// it.
DWORD DeleteValueCommand(std::u16string_view key, std::u16string_view value, std::string& message) {
  HKEY root = nullptr, h = nullptr;
  std::u16string sub;
  if (DWORD e = Split(key, root, sub, message)) return e;
  DWORD e = static_cast<DWORD>(RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE, &h));
  if (e) return Fail(e, Utf8(key), message);
  // A view need not end in a NUL, so the call gets a terminated copy.
  e = static_cast<DWORD>(RegDeleteValueW(h, std::u16string(value).c_str()));
  RegCloseKey(h);
  return e ? Fail(e, Utf8(key) + " " + Utf8(value), message) : ERROR_SUCCESS;
}

// A missing key is reported as an error, unlike a removed section in an import.
DWORD DeleteKeyCommand(std::u16string_view key, std::string& message) {
  HKEY root = nullptr;
  std::u16string sub;
  if (DWORD e = Split(key, root, sub, message)) return e;
  std::vector<std::u16string> names;
  if (DWORD e = SplitKeyPath(sub, names)) return Fail(e, Utf8(key), message);
  if (names.empty()) {
    message = Utf8(key) + ": a root key cannot be deleted";
    return ERROR_ACCESS_DENIED;
  }
  DWORD e = static_cast<DWORD>(RegDeleteTreeW(root, sub.c_str()));
  return e ? Fail(e, Utf8(key), message) : ERROR_SUCCESS;
}

DWORD ExportText(std::u16string_view key, std::string& text, std::string& message) {
  HKEY root = nullptr;
  std::u16string sub;
  if (DWORD e = Split(key, root, sub, message)) return e;
  OpenKey k;
  if (DWORD e = Resolve(key, k, message)) return e;
  // The path as stored, without trailing backslashes.
  std::vector<std::u16string> names;
  // The result can be ignored: Resolve has already split the same sub-key successfully.
  SplitKeyPath(sub, names);
  std::u16string path;
  for (const auto& n : names) path += (path.empty() ? u"" : u"\\") + n;
  std::vector<TextKey> keys;
  if (DWORD e = Collect(k, root, path, keys, message)) return e;
  std::string why;
  if (FormatExportText(keys, text, why)) {
    message = why;
    return ERROR_INVALID_DATA;
  }
  return ERROR_SUCCESS;
}

// The text is complete before the file is opened, so a key that cannot be read or formatted leaves
// the file alone.
DWORD ExportCommand(std::u16string_view key, const std::string& file, std::string& message) {
  std::string text;
  if (DWORD e = ExportText(key, text, message)) return e;
  return WriteExport(file, text, message);
}

DWORD ImportText(std::string_view text, std::string& message) {
  std::vector<TextKey> keys;
  std::string why;
  if (ParseExportText(text, keys, why)) {
    message = why;
    return ERROR_INVALID_DATA;
  }
  // Sections are applied in file order up to the first failure; those before it stay applied.
  for (const auto& k : keys)
    if (DWORD e = ApplyKey(k, message)) return e;
  return ERROR_SUCCESS;
}

DWORD ImportCommand(const std::string& file, std::string& message) {
  std::string bytes;
  if (DWORD e = ReadWhole(file, bytes, message)) return e;
  DWORD e = ImportText(bytes, message);
  if (e == ERROR_INVALID_DATA) message = file + ": " + message;
  return e;
}

std::string RegistryErrorText(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return "done";
    case ERROR_FILE_NOT_FOUND:
      return "the key or value does not exist";
    case ERROR_PATH_NOT_FOUND:
      return "a folder on the way does not exist";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_INVALID_HANDLE:
      return "invalid key handle";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "not enough memory";
    case ERROR_INVALID_DATA:
      return "invalid data";
    case ERROR_INVALID_PARAMETER:
      return "invalid parameter";
    case ERROR_DISK_FULL:
      return "the disk is full";
    case ERROR_BAD_PATHNAME:
      return "bad key path (empty name)";
    case ERROR_MORE_DATA:
      return "more data than the buffer holds";
    case ERROR_NO_MORE_ITEMS:
      return "no more items";
    case ERROR_BADDB:
      return "the registry hive file is damaged";
    case ERROR_CANTREAD:
      return "cannot read the file";
    case ERROR_CANTWRITE:
      return "cannot write the file";
    case ERROR_KEY_DELETED:
      return "the key was deleted";
    default:
      // Fail adds the number to the text, so an error not listed here can still be identified.
      return "registry error";
  }
}

}  // namespace zu::reg
