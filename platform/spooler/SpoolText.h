#pragma once
// Internal: the text forms the spooler's files use, and the file names of printers, ports, monitors and drivers.
//
// A record file is UTF-8 text: the line "ZuSpool 1 <kind>", then one "Key=Value" line per field. Text values
// are UTF-8 with "\\" for a backslash and "\uXXXX" for a control character or a lone surrogate, so that every
// UTF-16 text (any printer name) survives and a value never spans lines. Byte values are lower-case hex.
// Numbers are decimal. Unknown keys are ignored, so newer files stay readable.
//
// Names are compared without regard to case, as the spooler does; the file name of a name is its invariant
// upper-case form, UTF-8, with every byte other than A-Z, 0-9, "-" and "_" written "%XX". So "..", "/",
// "\\server\queue" and control characters become plain names that cannot leave their folder. A name whose form
// would exceed 160 bytes is cut and given a hash of the whole form.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::spool {

std::string EncodeText(std::u16string_view text);
bool DecodeText(std::string_view text, std::u16string& out);
std::string EncodeHex(const std::vector<BYTE>& bytes);
bool DecodeHex(std::string_view text, std::vector<BYTE>& out);

// The file (or folder) name of a printer, port, monitor or driver name.
std::string FileNameOf(std::u16string_view name);
bool SameName(std::u16string_view a, std::u16string_view b);

// The fields of one record file, in the order they were put.
class RecordText {
 public:
  void Put(const char* key, std::u16string_view text);
  void PutNumber(const char* key, std::uint64_t value);
  void PutBytes(const char* key, const std::vector<BYTE>& bytes);
  // Several values under one key (a list): Put the same key again.

  std::string Serialize(const char* kind) const;
  // False when the header is not "ZuSpool 1 <kind>" or a line is malformed.
  static bool Parse(std::string_view file, const char* kind, RecordText& out);

  // Missing keys leave the output as it was and return false; so do malformed values.
  bool Text(const char* key, std::u16string& out) const;
  bool Number(const char* key, std::uint64_t& out) const;
  bool Number32(const char* key, DWORD& out) const;
  bool Bytes(const char* key, std::vector<BYTE>& out) const;
  std::vector<std::u16string> Texts(const char* key) const;

  const std::vector<std::pair<std::string, std::string>>& Fields() const { return m_fields; }

 private:
  const std::string* Find(const char* key) const;
  std::vector<std::pair<std::string, std::string>> m_fields;
};

}  // namespace zu::spool
