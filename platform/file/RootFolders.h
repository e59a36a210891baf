#pragma once
// The folders every Windows machine has from the start: drive C:, the user's profile with its application-data
// and temporary folders, the common application-data folder, the public profile, the Windows and program-files
// folders. A fresh root gets them the first time a process maps a path on drive C:, so that a program writing to
// %TEMP% or %APPDATA% finds its folder as on Windows.
#include <string>

namespace zu {

// Creates the folders below that root once per process (again after a failure); later calls return at once.
void EnsureRootFolders(const std::string& root);

}  // namespace zu
