#pragma once
// A command line split into the program, the arguments and a table of options ("-name value" or "/name value").
#include <map>
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuUtils {

class CCommandLine {
 public:
  using OptionMap = std::map<std::u16string, std::u16string>;

  // Null: the process's own command line. The text is split by CommandLineToArgvW's rules; when that fails the
  // object stays empty. An argument that begins with "-" or "/" is an option named by the rest of it (nothing is
  // split at "="; a bare "-" or "/" is skipped); it gets an empty value, replacing any earlier one, and the next
  // argument that is no option becomes its value. Other arguments are ignored.
  explicit CCommandLine(const WCHAR* commandLine = nullptr);
  virtual ~CCommandLine() = default;

  // The value as a signed decimal number (leading blanks and a sign allowed, up to the first non-digit, 0 without
  // digits; beyond the 32-bit range it saturates at INT32_MIN or INT32_MAX, and the unsigned form takes the
  // same 32 bits). False, and the output untouched, when there is no such option.
  virtual bool GetValue(const std::u16string& name, DWORD& value) const;
  virtual bool GetValue(const std::u16string& name, LONG& value) const;
  virtual bool GetValue(const std::u16string& name, std::u16string& value) const;
  // Names are compared with case.
  virtual bool HasOption(const std::u16string& name) const;
  virtual const OptionMap& GetOptions() const;
  // Argument 1, or empty.
  virtual const std::u16string& GetFirstArgument() const;
  // The raw command line from the first argument to the end, or empty.
  virtual const std::u16string& GetArguments() const;
  // Argument 0.
  virtual const std::u16string& GetProgram() const;

 private:
  void Split(const std::u16string& raw);
  void SetArgumentText(const std::u16string& raw);

  OptionMap m_options;
  std::u16string m_firstArgument;
  std::u16string m_program;
  std::u16string m_arguments;
};

}  // namespace ZuUtils
