/*
 * Checks the code page conversions in two ways: against tables of expected results, and against
 * the system's iconv as an independent reference. The tables pin return values, last-error codes,
 * best-fit replacements and the default character. Decode and Encode wrap the API in its usual two
 * calls, one for the size and one for the data, and Iconv runs the same text through the external
 * program. Text goes to and from iconv as UTF-16LE bytes, so the byte helpers in zu take part in
 * these comparisons, and Hex makes differing bytes readable in a failure.
 */
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/testing/TestRoot.h"

namespace {

// Put in the last error before a call. If it is still there afterwards, the call did not touch the
// last error, which is what the tables expect of success.
constexpr DWORD kSentinel = 0xdeadbeef;

struct IconvResult {
  std::string out;
  bool ok;
};

// Runs the system's iconv on bytes written to a file of our own; LC_ALL=C.UTF-8 gives its transliterations.
IconvResult Iconv(const char* from, const char* to, const std::string& input) {
  // Counts over all calls in the process, so each input file has its own name: in0, in1 and so on.
  static int counter = 0;
  std::string path = zu::testing::MakeTempDir("iconv") + "/in" + std::to_string(counter++);
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before iconv opens it.
  std::ofstream(path, std::ios::binary) << input;
  std::string cmd =
      std::string("LC_ALL=C.UTF-8 /usr/bin/iconv -f ") + from + " -t " + to + " '" + path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {"", false};
  std::string out;
  char buf[4096];
  // Appends by count, because UTF-16 output contains zero bytes. Reading to the end before pclose
  // also keeps iconv from being cut off while it still writes.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  // Status 0 means iconv exited normally with code 0. Input it cannot convert makes it exit with
  // another code, so ok is also the answer to "is this convertible".
  return {out, status == 0};
}

std::string Hex(const std::string& s) {
  std::string out;
  // Two digits, a space and the terminator.
  char b[4];
  // The loop variable is unsigned char on purpose: a negative char would be widened to FFFFFFxx
  // and cut to the wrong digits.
  for (unsigned char c : s) std::snprintf(b, sizeof b, "%02X ", c), out += b;
  return out;
}

std::u16string Decode(UINT cp, const std::string& bytes, DWORD flags = 0) {
  // Passes an explicit length, so zero bytes inside the input are converted too and no terminator
  // is counted in n.
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A refused call gives n = 0 and so an empty string. Tests that care about the reason for a
  // failure call the API directly.
  std::u16string out(n, u'\0');
  if (n) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string Encode(UINT cp, std::u16string_view text, DWORD flags = 0, BOOL* used = nullptr) {
  // The used flag goes to both calls, so its final value comes from the converting call, or from
  // the size query if that returned 0.
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
  std::string out(n, '\0');
  if (n) WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, used);
  return out;
}

TEST(CodePage, MultiByteToWideCharContract) {
  WCHAR buf[8];
  // 0xFF can never occur in UTF-8, and it lies outside 7-bit ASCII, so the same two bytes serve
  // the replacement and the refusal cases of both code pages.
  char bad[] = "a\xFF";
  struct Case {
    const char* name;
    UINT cp;
    DWORD flags;
    const char* src;
    int srcBytes;
    WCHAR* dest;
    int destChars;
    int ret;
    DWORD error;
  } cases[] = {
      {"size query", CP_UTF8, 0, "abc", 3, nullptr, 0, 3, kSentinel},
      {"-1 counts the terminator", CP_UTF8, 0, "abc", -1, nullptr, 0, 4, kSentinel},
      {"converts", 1252, 0, "abc", -1, buf, 8, 4, kSentinel},
      {"exact fit", CP_ACP, 0, "abcdefgh", 8, buf, 8, 8, kSentinel},
      {"too small", CP_UTF8, 0, "abcdefghi", 9, buf, 8, 0, ERROR_INSUFFICIENT_BUFFER},
      {"null source", CP_UTF8, 0, nullptr, 3, buf, 8, 0, ERROR_INVALID_PARAMETER},
      {"zero length", CP_UTF8, 0, "abc", 0, buf, 8, 0, ERROR_INVALID_PARAMETER},
      {"length below -1", CP_UTF8, 0, "abc", -2, buf, 8, 0, ERROR_INVALID_PARAMETER},
      {"negative output size", CP_UTF8, 0, "abc", 3, buf, -1, 0, ERROR_INVALID_PARAMETER},
      {"null output with size", CP_UTF8, 0, "abc", 3, nullptr, 8, 0, ERROR_INVALID_PARAMETER},
      {"unknown code page", 932, 0, "abc", 3, buf, 8, 0, ERROR_INVALID_PARAMETER},
      {"source is the destination", 1252, 0, reinterpret_cast<char*>(buf), 2, buf, 8, 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 takes no precomposed flag", CP_UTF8, MB_PRECOMPOSED, "abc", 3, buf, 8, 0, ERROR_INVALID_FLAGS},
      {"composite not built", 1252, MB_COMPOSITE, "abc", 3, buf, 8, 0, ERROR_INVALID_FLAGS},
      {"1252 takes precomposed", 1252, MB_PRECOMPOSED, "abc", 3, buf, 8, 3, kSentinel},
      {"invalid UTF-8 replaced", CP_UTF8, 0, bad, 2, buf, 8, 2, kSentinel},
      {"invalid UTF-8 refused", CP_UTF8, MB_ERR_INVALID_CHARS, bad, 2, buf, 8, 0, ERROR_NO_UNICODE_TRANSLATION},
      {"ASCII high byte refused", 20127, MB_ERR_INVALID_CHARS, bad, 2, buf, 8, 0, ERROR_NO_UNICODE_TRANSLATION},
      {"1252 unassigned byte accepted", 1252, MB_ERR_INVALID_CHARS, "\x81", 1, buf, 8, 1, kSentinel},
  };
  for (const auto& c : cases) {
    // Reset for each row, otherwise an error left by the previous row could pass for this one's.
    SetLastError(kSentinel);
    EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.srcBytes, c.dest, c.destChars), c.ret) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(Decode(CP_UTF8, "a\xFF"), u"a\xFFFD");
  // 0xE9 & 0x7F is 0x69, the letter i.
  EXPECT_EQ(Decode(20127, "a\xE9"), u"ai") << "US-ASCII keeps the low seven bits";
  // The five bytes 1252 leaves unassigned decode to the control characters of the same value.
  EXPECT_EQ(Decode(1252, "\x81\x8D\x8F\x90\x9D"), u"\x0081\x008D\x008F\x0090\x009D");
  EXPECT_EQ(Decode(CP_OEMCP, "\x82\xB0"), u"\x00E9\x2591") << "the OEM code page is 437";
}

TEST(CodePage, WideCharToMultiByteContract) {
  char buf[8];
  // Neither TRUE nor FALSE. Only its address matters here, since UTF-8 refuses a non-null used
  // pointer.
  BOOL used = 7;
  // A high surrogate with no low one after it. As UTF-8 it becomes U+FFFD, three bytes, so the
  // three units before the terminator give 1 + 3 + 1 = 5 bytes.
  const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
  struct Case {
    const char* name;
    UINT cp;
    DWORD flags;
    const WCHAR* src;
    int srcChars;
    char* dest;
    int destBytes;
    const char* defaultChar;
    BOOL* used;
    int ret;
    DWORD error;
  } cases[] = {
      {"size query", CP_UTF8, 0, u"\x00E9", 1, nullptr, 0, nullptr, nullptr, 2, kSentinel},
      {"-1 counts the terminator", CP_UTF8, 0, u"\x00E9", -1, nullptr, 0, nullptr, nullptr, 3, kSentinel},
      {"too small", CP_UTF8, 0, u"\x20AC\x20AC\x20AC", 3, buf, 8, nullptr, nullptr, 0, ERROR_INSUFFICIENT_BUFFER},
      {"exact fit", 1252, 0, u"12345678", 8, buf, 8, nullptr, nullptr, 8, kSentinel},
      {"null source", 1252, 0, nullptr, 1, buf, 8, nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"zero length", 1252, 0, u"a", 0, buf, 8, nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"null output with size", 1252, 0, u"a", 1, nullptr, 8, nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"unknown code page", 50000, 0, u"a", 1, buf, 8, nullptr, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 with default char", CP_UTF8, 0, u"a", 1, buf, 8, "?", nullptr, 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 with used flag", CP_UTF8, 0, u"a", 1, buf, 8, nullptr, &used, 0, ERROR_INVALID_PARAMETER},
      {"UTF-8 best-fit flag", CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, buf, 8, nullptr, nullptr, 0,
       ERROR_INVALID_FLAGS},
      {"1252 error flag", 1252, WC_ERR_INVALID_CHARS, u"a", 1, buf, 8, nullptr, nullptr, 0, ERROR_INVALID_FLAGS},
      {"composite check not built", 1252, WC_COMPOSITECHECK, u"a", 1, buf, 8, nullptr, nullptr, 0,
       ERROR_INVALID_FLAGS},
      {"lone surrogate replaced", CP_UTF8, 0, lone, 3, buf, 8, nullptr, nullptr, 5, kSentinel},
      {"lone surrogate refused", CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, buf, 8, nullptr, nullptr, 0,
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    EXPECT_EQ(WideCharToMultiByte(c.cp, c.flags, c.src, c.srcChars, c.dest, c.destBytes, c.defaultChar, c.used),
              c.ret)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The string constructor stops at the zero, leaving three units. The expected literal is split
  // because b is a hex digit and would otherwise join the \xBD escape.
  EXPECT_EQ(Encode(CP_UTF8, std::u16string(lone)),
            "a\xEF\xBF\xBD"
            "b");
}

// Covers characters 1252 lacks: a similar one is substituted unless WC_NO_BEST_FIT_CHARS is set,
// and the default character stands in where there is none. A best-fit substitution does not count
// as using the default character. A surrogate pair yields two defaults, one for each unit.
TEST(CodePage, BestFitAndDefaultCharacter) {
  struct Case {
    std::u16string text;
    std::string bestFit;    // no flags
    std::string noBestFit;  // WC_NO_BEST_FIT_CHARS
    bool usedDefault;       // without flags
  } cases[] = {
      {u"\x0100\x0101\x0141\x0142", "AaLl", "????", false},  // Ā ā Ł ł
      {u"\x0106\x010D\x0119\x0144\x015B\x017A\x017C", "Ccenszz", "???????", false},
      {u"\x2010\x2011\x2212", "---", "???", false},          // hyphens and minus
      {u"\x2032\x2033\x201B", "'\"'", "???", false},         // prime, double prime, reversed quote
      {u"\xFF21\xFF42\xFF10\xFF01", "Ab0!", "????", false},  // fullwidth forms
      {u"\x2002\x3000", "  ", "??", false},
      {u"\x2014\x2013\x20AC\x201C", "\x97\x96\x80\x93", "\x97\x96\x80\x93", false},  // 1252 has these
      {u"\x00E9\x00FF", "\xE9\xFF", "\xE9\xFF", false},
      {u"\x4E2D\x03A9", "??", "??", true},  // no best fit: the default character
      {u"a\xD83D\xDE00", "a??", "a??", true},
  };
  for (const auto& c : cases) {
    // Starts as 7 so that the check below fails if the call leaves it unwritten; both TRUE and
    // FALSE must be stored by the call.
    BOOL used = 7;
    EXPECT_EQ(Hex(Encode(1252, c.text, 0, &used)), Hex(c.bestFit)) << zu::ToUtf8(c.text);
    EXPECT_EQ(used, c.usedDefault ? TRUE : FALSE) << zu::ToUtf8(c.text);
    EXPECT_EQ(Hex(Encode(1252, c.text, WC_NO_BEST_FIT_CHARS)), Hex(c.noBestFit)) << zu::ToUtf8(c.text);
  }
  char out[4];
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\x4E2D", 2, out, 4, "#", &used), 2);
  EXPECT_EQ(std::string(out, 2), "x#") << "lpDefaultChar replaces '?'";
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(Encode(20127, u"caf\x00E9 \x00C0\x20AC"), "cafe A?") << "US-ASCII uses the same best fit";
  // U+0101 is not in 437 and falls back to a, while the other two have bytes of their own. The
  // literal is split so that a is not read as part of the \x82 escape.
  EXPECT_EQ(Encode(CP_OEMCP, u"\x00E9\x0101\x2591"),
            "\x82"
            "a\xB0");
}

TEST(CodePage, Utf8AgreesWithIconv) {
  std::u16string texts[] = {
      u"plain ASCII",
      u"caf\x00E9 \x00FC\x00DF \x20AC \x2014",
      u"\x0141\x00F3d\x017A \x0100\x0101 \x0391\x03B2\x03B3 \x0416\x0436",  // outside 1252
      u"\x4E2D\x6587 \xD55C\xAE00 \x05E9\x05DC\x05D5\x05DD",
      u"\xD83D\xDE00 \xD834\xDD1E",             // beyond the BMP
      u"\x007F\x0080\x07FF\x0800\xFFFD\xFFFF",  // encoding boundaries
  };
  for (const auto& t : texts) {
    // iconv is told UTF-16LE by name, so no byte order mark is needed on input and none is
    // expected in the output.
    std::string le = zu::Utf16ToLeBytes(t);
    IconvResult ref = Iconv("UTF-16LE", "UTF-8", le);
    ASSERT_TRUE(ref.ok) << "iconv failed on " << zu::ToUtf8(t);
    EXPECT_EQ(Hex(Encode(CP_UTF8, t)), Hex(ref.out)) << zu::ToUtf8(t);
    EXPECT_EQ(zu::ToUtf8(t), ref.out);
    // The reverse trip starts from iconv's bytes rather than ours, so an encoding error cannot
    // hide a matching decoding error.
    IconvResult back = Iconv("UTF-8", "UTF-16LE", ref.out);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(Decode(CP_UTF8, ref.out), zu::LeBytesToUtf16(back.out.data(), back.out.size())) << zu::ToUtf8(t);
  }
}

TEST(CodePage, Utf8InvalidInputMatchesToUtf16) {
  const char* inputs[] = {
      "\xC0\xAF",   // overlong
      "a\xE2\x82",  // cut short
      "\xE2\x82"
      "A",                 // continuation missing
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\x80\xBF",          // stray continuations
      "\xFE\xFF",
  };
  for (const char* in : inputs) {
    std::string s(in);
    std::u16string viaApi = Decode(CP_UTF8, s);
    // The API and zu::ToUtf16 must replace invalid input identically, including how many U+FFFD a
    // broken sequence yields.
    EXPECT_EQ(viaApi, zu::ToUtf16(s)) << Hex(s);
    EXPECT_NE(viaApi.find(u'\xFFFD'), std::u16string::npos) << Hex(s);
    EXPECT_FALSE(Iconv("UTF-8", "UTF-16LE", s).ok) << Hex(s) << " is valid to iconv";
    SetLastError(kSentinel);
    // Even a size query must refuse the input when the strict flag is set; there is no output
    // buffer here.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << Hex(s);
  }
}

TEST(CodePage, Cp1252AgreesWithIconv) {
  // Every byte 1252 assigns, both ways.
  std::string bytes;
  // Starts at 1, so the zero byte is left out; without the five unassigned bytes 250 remain.
  for (int b = 1; b < 256; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) bytes += static_cast<char>(b);
  IconvResult ref = Iconv("CP1252", "UTF-16LE", bytes);
  ASSERT_TRUE(ref.ok);
  std::u16string wide = zu::LeBytesToUtf16(ref.out.data(), ref.out.size());
  EXPECT_EQ(Decode(1252, bytes), wide);
  EXPECT_EQ(zu::Cp1252ToUtf16(bytes), wide);
  // With best fit off, a character lacking its own byte would come out as ?, so equality shows
  // that each one maps back exactly.
  EXPECT_EQ(Hex(Encode(1252, wide, WC_NO_BEST_FIT_CHARS)), Hex(bytes));
  EXPECT_EQ(zu::Utf16ToCp1252(wide), bytes);

  // A character that iconv cannot put into 1252 is one our best fit must replace (or default).
  std::u16string outside = u"\x0100\x0142\x2010\x2032\xFF21\x3000\x4E2D";
  for (char16_t c : outside) {
    // One character per run, because a single failure in a longer string would fail the whole run
    // and hide the others.
    std::u16string one(1, c);
    EXPECT_FALSE(Iconv("UTF-16LE", "CP1252", zu::Utf16ToLeBytes(one)).ok) << "U+" << std::hex << int(c);
  }
}

TEST(CodePage, LatinBestFitAgreesWithIconvTransliteration) {
  // Latin letters with diacritics that 1252 lacks (its own characters are pinned by the test above): where
  // our table strips the diacritic, glibc's transliteration must give the same base letter. One line each.
  std::u16string letters, lines;
  for (char16_t c = 0x100; c < 0x250; ++c) {
    std::u16string one(1, c);
    std::string ours = zu::Utf16ToCp1252(one);
    // Skips two kinds: characters 1252 holds itself, which encode without best fit, and those our
    // table has no substitute for. What is left has a best fit and nothing better.
    if (Encode(1252, one, WC_NO_BEST_FIT_CHARS) != "?" || ours == "?") continue;
    letters += c;
    // All letters go through one iconv run. The newline marks where each answer ends, since a
    // transliteration may be longer than one byte.
    lines += one + u"\n";
  }
  // Guards against an empty table, with which the loop below would compare nothing and pass.
  ASSERT_GT(letters.size(), 100u);
  IconvResult translit = Iconv("UTF-16LE", "CP1252//TRANSLIT", zu::Utf16ToLeBytes(lines));
  ASSERT_TRUE(translit.ok);
  size_t at = 0;
  for (char16_t c : letters) {
    // Answers come in the order of letters, so the n-th line belongs to the n-th letter. Without a
    // newline the positions are lost, hence the assertion.
    size_t nl = translit.out.find('\n', at);
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(zu::Utf16ToCp1252(std::u16string(1, c)), translit.out.substr(at, nl - at))
        << "U+" << std::hex << int(c);
    at = nl + 1;
  }
}

TEST(CodePage, Cp437AgreesWithIconv) {
  std::string bytes;
  // The upper 128 bytes, where 437 differs from ASCII.
  for (int b = 0x80; b < 256; ++b) bytes += static_cast<char>(b);
  IconvResult ref = Iconv("CP437", "UTF-16LE", bytes);
  ASSERT_TRUE(ref.ok);
  std::u16string wide = zu::LeBytesToUtf16(ref.out.data(), ref.out.size());
  EXPECT_EQ(Decode(437, bytes), wide);
  EXPECT_EQ(Hex(Encode(437, wide, WC_NO_BEST_FIT_CHARS)), Hex(bytes));
}

TEST(CodePage, LittleEndianBytes) {
  // U+20AC is stored as AC 20. The expected string needs its length of 4, as it would otherwise
  // end at the zero byte after A.
  EXPECT_EQ(zu::Utf16ToLeBytes(u"A\x20AC"), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(zu::LeBytesToUtf16("A\0\xAC\x20", 4), u"A\x20AC");
  EXPECT_EQ(zu::LeBytesToUtf16("A\0B", 3), u"A") << "odd trailing byte dropped";
  EXPECT_EQ(zu::LeBytesToUtf16(nullptr, 0), u"");
  EXPECT_EQ(zu::LeBytesToUtf16("", 0), u"");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_TRUE(IsValidCodePage(65001));
  EXPECT_TRUE(IsValidCodePage(20127));
  EXPECT_FALSE(IsValidCodePage(932));
}

}  // namespace
