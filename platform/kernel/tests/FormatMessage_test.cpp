/*
 * Exercises FormatMessageW with its two usable sources, the system's message texts and a string
 * from the caller, and checks the error codes of requests it cannot serve. Inserts reach it either
 * as an array of pointer-sized slots or as a va_list, and a small variadic helper builds the
 * latter. The result lands in the caller's buffer or in one the call allocates, which must go back
 * through LocalFree. The returned length leaves out the terminating null, so the tests build their
 * strings from exactly that many characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"

namespace {

// Fetches a system text through the allocating form of the call; a failure comes back as "<failed
// N>" so that the comparison shows the error code.
std::u16string System(DWORD id, DWORD lang = 0) {
  LPWSTR text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer parameter receives a pointer, so the address of
  // text is passed under a cast and size 0 sets no minimum. No arguments are given, so
  // FORMAT_MESSAGE_IGNORE_INSERTS is needed for texts such as 193 that contain %1.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, id, lang, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n == 0) return u"<failed " + zu::ToUtf16(std::to_string(GetLastError())) + u">";
  // The text has to be copied before LocalFree releases the buffer.
  std::u16string s(text, n);
  LocalFree(text);
  return s;
}

TEST(FormatMessage, SystemTextsOfTheErrorsTheSystemMeets) {
  struct Case {
    DWORD id;
    const char16_t* text;
  } cases[] = {
      {0, u"The operation completed successfully.\r\n"},
      {2, u"The system cannot find the file specified.\r\n"},
      {5, u"Access is denied.\r\n"},
      {32, u"The process cannot access the file because it is being used by another process.\r\n"},
      {87, u"The parameter is incorrect.\r\n"},
      {120, u"This function is not supported on this system.\r\n"},
      {122, u"The data area passed to a system call is too small.\r\n"},
      {183, u"Cannot create a file when that file already exists.\r\n"},
      {1223, u"The operation was canceled by the user.\r\n"},
      {1460, u"This operation returned because the timeout period expired.\r\n"},
      {0x80070005, u"Access is denied.\r\n"},  // an HRESULT of the Win32 facility
      {0x80004005, u"Unspecified error\r\n"},
      {193, u"%1 is not a valid Win32 application.\r\n"},  // inserts kept with IGNORE_INSERTS
  };
  for (const auto& c : cases) EXPECT_EQ(System(c.id), c.text) << c.id;
  // Naming US English explicitly finds the same text as language 0 does.
  EXPECT_EQ(System(2, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), u"The system cannot find the file specified.\r\n");
}

TEST(FormatMessage, Failures) {
  WCHAR small[8];
  struct Case {
    const char* what;
    DWORD flags;
    DWORD id;
    DWORD lang;
    DWORD size;
    DWORD error;
  } cases[] = {
      {"a number without text", FORMAT_MESSAGE_FROM_SYSTEM, 0x83E8FFFE, 0, 8, ERROR_MR_MID_NOT_FOUND},
      {"German", FORMAT_MESSAGE_FROM_SYSTEM, 2, 0x0407, 8, ERROR_RESOURCE_LANG_NOT_FOUND},
      {"buffer too small", FORMAT_MESSAGE_FROM_SYSTEM, 2, 0, 8, ERROR_INSUFFICIENT_BUFFER},
      {"a module's message table", FORMAT_MESSAGE_FROM_HMODULE, 2, 0, 8, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"no source at all", 0, 2, 0, 8, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    // Ignoring inserts in each case rules out the missing arguments as the cause of the failure,
    // so the error belongs to the source, language, number or size under test.
    EXPECT_EQ(FormatMessageW(c.flags | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.id, c.lang, small, c.size, nullptr), 0u)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(FormatMessage, FromStringWithAnArgumentArray) {
  const char16_t* name = u"fax.tif";
  // Each slot is as wide as a pointer: numbers are stored directly, strings by address. The format
  // decides how a slot is read, so the narrow string in the fourth slot needs !hs! or !S!.
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(name), 42, 0xBEEF, reinterpret_cast<DWORD_PTR>("narrow")};
  // The part between exclamation marks is a printf format, and a bare %1 means a wide string. In
  // %1!-8.3s! the precision cuts "fax.tif" to "fax" and the width pads it on the right to 8
  // characters. %0 ends the output at once.
  struct Case {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"%1 has %2!d! pages", u"fax.tif has 42 pages"},
      {u"%2!04X!-%3!x!", u"002A-beef"},
      {u"[%1!10s!][%1!-8.3s!]", u"[   fax.tif][fax     ]"},
      {u"%4!hs! and %4!S!", u"narrow and narrow"},
      {u"100%% done%.%nnext%tline", u"100% done.\r\nnext\tline"},
      {u"cut here%0 not shown", u"cut here"},
  };
  for (const auto& c : cases) {
    WCHAR out[128];
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the last parameter a plain array, which is why args is
    // cast to va_list*.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, c.format, 0, 0, out, 128,
                             reinterpret_cast<va_list*>(args));
    EXPECT_EQ(std::u16string(out, n), c.expected) << zu::ToUtf8(c.format);
  }
}

// A va_list can only be started inside a variadic function, so this wrapper stands between the
// test and the call.
DWORD FormatVa(LPWSTR out, DWORD size, const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, format, 0, 0, out, size, &ap);
  va_end(ap);
  return n;
}

TEST(FormatMessage, FromStringWithAVaList) {
  WCHAR out[64];
  // Inserts are picked by number, so the second argument can be printed before the first.
  DWORD n = FormatVa(out, 64, u"%2 before %1, %3!u!", u"one", u"two", 7u);
  EXPECT_EQ(std::u16string(out, n), u"two before one, 7");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"needs %1", 0, 0, out, 64, nullptr), 0u)
      << "inserts without arguments";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FormatMessage, MaxWidthJoinsTheTextsLines) {
  WCHAR out[128];
  // The width mask turns line breaks of the text itself into spaces, so the closing "\r\n" of
  // message 5 becomes one trailing space.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, 5, 0, out, 128, nullptr);
  EXPECT_EQ(std::u16string(out, n), u"Access is denied. ");
  n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_MAX_WIDTH_MASK, u"a\r\nb%nc", 0, 0, out, 128, nullptr);
  EXPECT_EQ(std::u16string(out, n), u"a b\r\nc") << "%n stays a line break";
}

}  // namespace
