#pragma once
// Stand-ins: Linux files that play a Windows program ("RunDLL32.exe" -> sim's runner) or a Windows library that
// the layer has no pseudo-module for ("winusb.dll" -> a USB emulator's module).
//
// A stand-in answers for a bare name or for the name in a system folder (C:\Windows, C:\Windows\System32),
// compared without case. Two sources, the first winning:
//  - this process's registrations (RegisterStandIn), which CreateProcessW hands on to its children;
//  - the environment variable ZU_STANDINS: "name=linux-path" entries separated by ";", for example
//    ZU_STANDINS="RunDLL32.exe=/opt/zu/bin/zu-rundll32;winusb.dll=/opt/zu/lib/ZuWinUsb.so".
#include <string>
#include <string_view>

#include "platform/base/Export.h"

namespace zu {

inline constexpr const char* kStandInVariable = "ZU_STANDINS";

// An empty path removes the name's registration (the environment's entry then counts again).
ZU_API void RegisterStandIn(std::u16string_view windowsName, const std::string& linuxPath);

// The Linux file standing in for a bare Windows name (with its extension), or empty.
ZU_API std::string FindStandIn(std::u16string_view windowsName);

// The ZU_STANDINS value a child gets: the environment's entries with this process's registrations over them.
ZU_API std::string StandInsForChild();

}  // namespace zu
