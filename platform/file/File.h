#pragma once
// The file family of the platform layer: paths and their Linux places, environment variables, the shell's special
// folders, files and folders, searching, path names, INI files, version information and resources.
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/ComputerName.h"
#include "platform/file/DeviceIo.h"
#include "platform/file/Environment.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Find.h"
#include "platform/file/PathMap.h"
#include "platform/file/Paths.h"
#include "platform/file/Pipe.h"
#include "platform/file/Profile.h"
#include "platform/file/Resource.h"
#include "platform/file/ShellFolders.h"
#include "platform/file/Version.h"
