#pragma once
// Internal: what the files of this library share.
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace zu::file {

// The Linux path of a caller's Windows name; false with the last error set (87 null, 3 empty, mapping errors,
// 123 wildcards unless allowed).
bool MapName(LPCWSTR name, std::string& linuxPath, bool allowWildcards = false);

// Windows attributes of a file system entry named `name` (the last component).
DWORD AttributesOf(const struct stat& st, std::string_view name);

bool IsReadOnly(const struct stat& st);

// stat of an entry that also sees symbolic links: the target's data, or the link's own for a dangling link;
// `link` says whether the name is a link. False with errno set.
bool StatEntry(const std::string& path, struct stat& st, bool& link);
// AttributesOf, with FILE_ATTRIBUTE_REPARSE_POINT added for a link as Windows marks symbolic links.
DWORD EntryAttributes(const struct stat& st, bool link, std::string_view name);

// Copies text and terminator when they fit in `capacity` characters; returns what the Win32 string functions do:
// the length without the terminator, or the size needed with it.
DWORD CopyOut(std::u16string_view text, LPWSTR buffer, DWORD capacity);

}  // namespace zu::file
