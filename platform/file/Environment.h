#pragma once
// Environment variables with Windows rules: names compare without regard to case; the process's variables are
// the Linux environment (children inherit them). The layer supplies the Windows variables a Windows machine
// has (%APPDATA%, %TEMP%, %SystemRoot% …) in Windows form below C:; the environment overrides one of them when
// it holds a Windows path ("X:…" or "\\…") for it, or, for names and other texts, any value. A Linux path such
// as TMP=/tmp is not a Windows value and leaves the layer's default in force.
#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

// Not found: 0 and 203. Fits: the length without the terminator. Too small: the size needed with the terminator
// (buffer untouched). An empty value: 0 with last error 0.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
// A null value deletes the variable (also one of the layer's defaults). Names empty or with "=": 87.
BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
// %NAME% of a defined variable is replaced; an undefined one and a lone "%" stay as written. Returns the
// characters stored with the terminator, or the size needed when nSize is too small (nothing but a terminator
// stored then, when there is room for one); 0 with 87 for a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);

namespace zu {

// The value the functions above see, or none.
std::optional<std::u16string> GetEnvironmentValue(std::u16string_view name);

// The layer's own value of a Windows variable, whatever the environment holds; none for a name it does not supply.
ZU_API std::optional<std::u16string> DefaultEnvironmentValue(std::u16string_view name);

// The Windows account name and computer name the layer presents (also in %USERNAME% and %COMPUTERNAME%).
std::u16string WindowsUserName();
std::u16string WindowsComputerName();

// The expansion itself.
std::u16string ExpandEnvironment(std::u16string_view text);

}  // namespace zu
