#pragma once
// The language under which the module's texts are loaded: the user's (or a requested) language mapped to one that
// has string tables, English (United States) when there is none. Three more languages are offered for the device
// groups 7 and 9 of the product configuration, which is therefore looked up first.
#include "platform/base/WinTypes.h"

namespace ZuUtils {

// Requested 0 means the user's default user-interface language; a command-line option "langid" (decimal) wins
// over both. Never fails.
LANGID GetUserUILanguage(LANGID wRequested);
// The device group of "config.ini" in the folder above a "Bin" folder of the current directory (or in the current
// directory itself); 2 when there is no such file, 3 when the current directory cannot be read.
DWORD GetLocalConfigDeviceGroup();
// The "DeviceGroup" property of an installer package (*x64.msi, else *x86.msi) in the current directory, read
// once; 11 while no package gave it, 2 without a package, 3 when the current directory cannot be read.
DWORD GetInstallerDeviceGroup();

}  // namespace ZuUtils
