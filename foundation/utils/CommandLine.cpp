#include "foundation/utils/CommandLine.h"

#include "platform/base/WideParse.h"
#include "platform/kernel/Memory.h"
#include "platform/module/CommandLine.h"

namespace ZuUtils {

namespace {

bool IsOption(const std::u16string& argument) {
  return !argument.empty() && (argument[0] == u'-' || argument[0] == u'/');
}

// Where argument 0 ends in the raw text, by the shell splitter's rule for it: inside leading quotes up to the
// closing quote, else up to the first blank or tab.
std::size_t ProgramEnd(const std::u16string& raw) {
  if (!raw.empty() && raw[0] == u'"') {
    std::size_t close = raw.find(u'"', 1);
    return close == std::u16string::npos ? raw.size() : close + 1;
  }
  std::size_t end = raw.find_first_of(u" \t");
  return end == std::u16string::npos ? raw.size() : end;
}

}  // namespace

CCommandLine::CCommandLine(const WCHAR* commandLine) {
  const WCHAR* text = commandLine ? commandLine : GetCommandLineW();
  if (text) Split(text);
}

void CCommandLine::Split(const std::u16string& raw) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(raw.c_str(), &count);
  if (!argv) return;
  if (count > 0) m_program = argv[0];
  if (count > 1) {
    m_firstArgument = argv[1];
    SetArgumentText(raw);
  }
  const std::u16string* pending = nullptr;
  for (int i = 1; i < count; ++i) {
    std::u16string argument = argv[i];
    if (IsOption(argument)) {
      if (argument.size() == 1) continue;  // a bare "-" or "/" changes nothing
      auto [it, inserted] = m_options.insert_or_assign(argument.substr(1), std::u16string());
      pending = &it->first;
    } else if (pending) {
      m_options[*pending] = argument;
      pending = nullptr;
    }
  }
  LocalFree(argv);
}

// The search for argument 1 starts after argument 0: a program path that happens to contain the argument's text
// ("C:\fax\prog.exe fax") must not pull the program into the argument text.
void CCommandLine::SetArgumentText(const std::u16string& raw) {
  std::size_t from = ProgramEnd(raw);
  std::size_t at = raw.find(m_firstArgument, from);
  if (at == std::u16string::npos) {
    // Quoting changed the argument's text (a\"b): take everything after the program and its blanks.
    at = raw.find_first_not_of(u" \t", from);
    if (at == std::u16string::npos) return;
  }
  m_arguments = raw.substr(at);
}

bool CCommandLine::GetValue(const std::u16string& name, LONG& value) const {
  auto it = m_options.find(name);
  if (it == m_options.end()) return false;
  value = _wtoi(it->second.c_str());
  return true;
}

bool CCommandLine::GetValue(const std::u16string& name, DWORD& value) const {
  LONG number = 0;
  if (!GetValue(name, number)) return false;
  value = static_cast<DWORD>(number);
  return true;
}

bool CCommandLine::GetValue(const std::u16string& name, std::u16string& value) const {
  auto it = m_options.find(name);
  if (it == m_options.end()) return false;
  value = it->second;
  return true;
}

bool CCommandLine::HasOption(const std::u16string& name) const {
  return m_options.count(name) != 0;
}

const CCommandLine::OptionMap& CCommandLine::GetOptions() const {
  return m_options;
}

const std::u16string& CCommandLine::GetFirstArgument() const {
  return m_firstArgument;
}

const std::u16string& CCommandLine::GetArguments() const {
  return m_arguments;
}

const std::u16string& CCommandLine::GetProgram() const {
  return m_program;
}

}  // namespace ZuUtils
