#pragma once
// Text forms of registry content: key paths with their root, typed data from command-line arguments, and the
// export file.
//
// Export file (UTF-8, lines ended by "\n" or "\r\n"):
//
//   ZuRegistry 1                                   first line, required
//   ; a comment                                    blank lines and lines starting with ";" are skipped
//   [HKEY_CURRENT_USER\Software\Corvo\Zu\Logging]  a key (created on import, with the keys on the way)
//   "LogCategories"=dword:0000000f                 REG_DWORD of 4 bytes
//   "Limit"=qword:0000000000000400                 REG_QWORD of 8 bytes
//   "LogFileName"="C:\\Temp\\fax.log"              REG_SZ with one terminator
//   @="default"                                    the key's default value (empty name)
//   "Path"=expand:"%TEMP%\\x"                      REG_EXPAND_SZ with one terminator
//   "List"=multi:"a","b"                           REG_MULTI_SZ of non-empty items (multi: alone is the empty list)
//   "Blob"=hex:00,ff,10                            REG_BINARY
//   "Other"=hex(1):61,00                           any type (hexadecimal number) with its exact bytes
//   "Gone"=-                                       import only: deletes the value
//   [-HKEY_CURRENT_USER\Software\Old]              import only: deletes the key and everything below it
//
// In quoted names and strings "\\" stands for a backslash and "\"" for a quote. Roots may be written long
// (HKEY_LOCAL_MACHINE) or short (HKLM). The export writes a readable form only when it gives back the same
// bytes (strings properly terminated, no control characters) and hex(type) otherwise, so import(export(k))
// restores every value exactly. Names with control characters or unpaired surrogates cannot be exported.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/registry/Registry.h"

namespace zu::reg {

// "HKCU\Software\Corvo" gives HKEY_CURRENT_USER and "Software\Corvo"; roots HKLM, HKCU, HKCR, HKU and their long
// names, without regard to case. False for anything else.
bool ParseKeyPath(std::u16string_view text, HKEY& root, std::u16string& subKey);
// The long name of a predefined key ("HKEY_CURRENT_USER"); empty for other handles.
std::u16string RootName(HKEY root);

// none, sz, expand_sz, binary, dword, multi_sz, qword, or the REG_ names, without regard to case.
bool ParseTypeName(std::string_view name, DWORD& type);

// The data of a value from command-line arguments (UTF-8):
//   sz, expand_sz  one argument, the text (stored with its terminator)
//   multi_sz       one argument per item, none empty (no argument: the empty list)
//   dword, qword   one number, decimal or 0x-hexadecimal, within the type's range
//   binary, none   hexadecimal bytes ("01ff", "01,ff", "01 ff"); none also takes no argument
// ERROR_INVALID_DATA with `error` set for anything else.
ZU_API DWORD DataFromArguments(DWORD type, const std::vector<std::string>& args, std::vector<BYTE>& data,
                               std::string& error);

// The data after "=" in the export file.
std::string FormatData(DWORD type, const std::vector<BYTE>& data);
// "name"=data (@=data for the default value). False when the name cannot be written (control characters,
// unpaired surrogates).
bool FormatValueLine(std::u16string_view name, DWORD type, const std::vector<BYTE>& data, std::string& line);
// For reading by people: text as it is, list items one per line, numbers in decimal, other data as hexadecimal
// bytes separated by blanks. Ends with a line break.
std::string PlainData(DWORD type, const std::vector<BYTE>& data);

struct TextValue {
  std::u16string name;
  bool remove = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct TextKey {
  HKEY root = nullptr;
  std::u16string path;
  bool remove = false;
  std::vector<TextValue> values;
};

// The whole file, or ERROR_INVALID_DATA with `error` naming the line ("line 3: ...").
DWORD ParseExportText(std::string_view text, std::vector<TextKey>& keys, std::string& error);
// Keys whose path or value names cannot be written fail with ERROR_INVALID_DATA and `error` naming them.
DWORD FormatExportText(const std::vector<TextKey>& keys, std::string& text, std::string& error);

}  // namespace zu::reg
