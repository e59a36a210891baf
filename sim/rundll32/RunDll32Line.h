#pragma once
// The runner's reading of its command line, as rundll32 reads it: the program, then "DLL,ENTRY", then one blank
// or tab, then the entry's text exactly as it stands (quotes, backslashes, tabs and spaces untouched).
#include <string>
#include <string_view>

namespace zu::rundll32 {

struct Line {
  std::u16string dll;    // quotes around it removed
  std::u16string entry;  // the name given; the wide entry is that name + "W"
  std::u16string text;
};

// False for a line without "DLL,ENTRY" after the program.
bool Parse(std::u16string_view commandLine, Line& line);

}  // namespace zu::rundll32
