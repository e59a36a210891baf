#pragma once
// The shell ("Shell32.dll"): starting documents and programs by verb, icons of files, and the special folders
// (those are platform/file's SHGetFolderPathW and SHGetSpecialFolderPathW, reached through this header too).
#include "platform/file/ShellFolders.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/FileStream.h"
