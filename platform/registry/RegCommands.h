#pragma once
// What tools/zu-reg does, on the registry of the current root. KEY is a rooted path as ParseKeyPath takes it
// ("HKCU\Software\Corvo\Zu\Logging"); an empty value name is the key's default value. Each returns the Win32
// error (ERROR_SUCCESS on success) and, on failure, a message for people in `message`.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

namespace zu::reg {

// The value's data as PlainData gives it.
ZU_API DWORD GetValueCommand(std::u16string_view key, std::u16string_view value, std::string& out,
                             std::string& message);
// The key's values, one export line each.
ZU_API DWORD GetValuesCommand(std::u16string_view key, std::string& out, std::string& message);
// The key's sub-keys ("Name\" one per line), then its values as GetValuesCommand gives them.
ZU_API DWORD ListCommand(std::u16string_view key, std::string& out, std::string& message);
// Creates the key when missing and sets the value; type and data as ParseTypeName and DataFromArguments take them.
ZU_API DWORD SetCommand(std::u16string_view key, std::u16string_view value, std::string_view type,
                        const std::vector<std::string>& data, std::string& message);
// Deletes the value, or without one the key with everything below it (never a root).
ZU_API DWORD DeleteValueCommand(std::u16string_view key, std::u16string_view value, std::string& message);
ZU_API DWORD DeleteKeyCommand(std::u16string_view key, std::string& message);
// The key and everything below it in the export form (RegText.h), written to a Linux path: through a link to its
// target (the link stays), into a device or pipe as it is; a plain file is replaced whole or not at all.
ZU_API DWORD ExportCommand(std::u16string_view key, const std::string& file, std::string& message);
ZU_API DWORD ExportText(std::u16string_view key, std::string& text, std::string& message);
// Reads the whole file first; a malformed file changes nothing.
ZU_API DWORD ImportCommand(const std::string& file, std::string& message);
ZU_API DWORD ImportText(std::string_view text, std::string& message);

// A short text of the error numbers the registry gives ("the key or value does not exist" …).
ZU_API std::string RegistryErrorText(DWORD error);

}  // namespace zu::reg
