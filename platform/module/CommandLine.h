#pragma once
// Windows command lines: the process's own (GetCommandLineW), splitting into arguments by the two Windows rule
// sets, and the quoting that turns arguments back into a command line.
//
// Both splitters agree on backslashes: 2n backslashes before a quote give n and the quote opens or closes a
// quoted part; 2n+1 give n and a literal quote; backslashes before anything else stay as they are. Blanks and
// tabs outside quotes separate arguments. They differ in two places:
//  - argument 0: the shell's splitter takes a quoted program up to the next quote and starts argument 1 right
//    after it; the runtime's toggles quoting at every quote and ends argument 0 at the first blank outside them;
//  - "" inside quotes: both give one literal quote, but the shell's leaves the quoted part there, the runtime's
//    stays inside it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

// The command line this process was started with, exactly as its parent passed it to CreateProcessW; for a
// process started otherwise, its arguments joined by the quoting rules below. The pointer stays valid.
ZU_WINAPI LPWSTR GetCommandLineW();

// The shell's splitter. One block from LocalAlloc (free it with LocalFree). An empty text gives the one argument
// of this executable's file name. A null pNumArgs fails with ERROR_INVALID_PARAMETER.
ZU_WINAPI LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

namespace zu {

enum class SplitRules {
  Shell,    // CommandLineToArgvW
  Runtime,  // the C runtime's argv of a program's main
};

ZU_API std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine, SplitRules rules);

// Quotes one argument so that both splitters give it back unchanged (argument 0 cannot hold a quote: quotes in it
// are dropped). Arguments without blanks, tabs and quotes are left as they are.
ZU_API std::u16string QuoteArgument(std::u16string_view argument, bool first);
ZU_API std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

// The first token of a command line as Windows takes the program from it when CreateProcessW gets no
// application name: the text inside leading quotes, else up to the first blank or tab.
ZU_API std::u16string ProgramToken(std::u16string_view commandLine);

// The environment variable that carries a child's exact command line from CreateProcessW to its
// GetCommandLineW; the child takes it out of its environment at start.
inline constexpr const char* kCommandLineVariable = "ZU_COMMAND_LINE";

}  // namespace zu
