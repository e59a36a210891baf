/*
 * Formats printf-style text for char and WCHAR output through one template, Formatter. Each group
 * of entry points has its own buffer rules (PrintS, PrintNS, PrintN, Count, ToString, wvsprintfW),
 * and all of them go through FormatInto, which runs a Formatter over a copy of the arguments. Run
 * copies plain text, ParseSpec reads one conversion into a Spec, and Convert passes it to the
 * method that fetches and writes the argument. The Formatter stores only what fits but counts
 * everything, so the buffer rules can judge the full length afterwards.
 */
#include "platform/base/WideFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "platform/base/CodePage.h"

namespace {

// Crt: the C runtime's rules. User32: wsprintf's (no floating point; what it does not know is copied as text).
enum class Mode { Crt, User32 };

// The argument size a prefix asks for, in Windows terms: Long is 32 bits here, whatever the
// platform's own long is. Wide comes from the "w" prefix and matters for text only.
enum class Size { Default, Char, Short, Long, LongLong, Ptr, Int32, LongDouble, Wide };

constexpr int kMaxFloatPrecision = 65536;  // beyond this the digits alone would need an unreasonable buffer

// One parsed conversion. A precision of -1 means none was given, which differs from 0; `conv` is 0
// when the format ended before a conversion letter. After ParseSpec the width is never negative,
// because a negative one has become `left`.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  long long width = 0;
  long long precision = -1;
  Size size = Size::Default;
  int conv = 0;
};

// Reads a size prefix and leaves f at the conversion letter. Never reads past a mismatch, so never past the end.
template <typename Out>
Size ReadSize(const Out*& f) {
  // Moves `f` only when the whole prefix matches, so a failed try leaves the next one at the same
  // place.
  auto is = [&f](const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
      if (f[i] != prefix[i]) return false;
    f += i;
    return true;
  };
  // Longer prefixes are tried before the shorter ones they begin with. If "h" came before "hh",
  // "%hhd" would leave the second h to be taken as the conversion letter; the same holds for "ll"
  // and "l", and for "I64", "I32" and "I".
  if (is("hh")) return Size::Char;
  if (is("h")) return Size::Short;
  if (is("ll")) return Size::LongLong;
  if (is("l")) return Size::Long;
  if (is("L")) return Size::LongDouble;
  if (is("w")) return Size::Wide;
  if (is("I64") || is("j")) return Size::LongLong;
  if (is("I32")) return Size::Int32;
  if (is("I") || is("z") || is("t")) return Size::Ptr;
  return Size::Default;
}

// Writes into buf up to cap units and counts the whole text; the caller terminates and judges the length.
template <typename Out>
class Formatter {
 public:
  // A null buffer gets capacity 0, which turns the whole run into a pure length count.
  Formatter(Out* buf, size_t cap, Mode mode) : buf_(buf), cap_(buf ? cap : 0), mode_(mode) {}

  // The length of the whole text, or -1 when the format is refused.
  long long Run(const Out* fmt, va_list* ap);

 private:
  static constexpr bool kWideOut = std::is_same_v<Out, char16_t>;

  void Put(Out c) {
    if (count_ < cap_) buf_[count_] = c;
    ++count_;
  }
  // Fills only the room that is left and adds the rest to the count in one step, so measuring a
  // huge width costs no loop over it.
  void Pad(Out c, long long n) {
    if (n <= 0) return;
    size_t room = count_ < cap_ ? cap_ - count_ : 0;
    size_t fill = std::min(room, static_cast<size_t>(n));
    for (size_t i = 0; i < fill; ++i) buf_[count_ + i] = c;
    count_ += static_cast<size_t>(n);
  }
  template <typename Unit>
  void PutText(const Unit* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(static_cast<Out>(s[i]));
  }

  bool ParseSpec(const Out*& f, va_list* ap, Spec& sp);
  bool Convert(const Spec& sp, va_list* ap);
  void Padded(const Spec& sp, const Out* s, size_t n);
  void String(const Spec& sp, va_list* ap);
  void Char(const Spec& sp, va_list* ap);
  void Integer(const Spec& sp, va_list* ap);
  void Digits(const Spec& sp, uint64_t mag, bool negative, bool isSigned);
  void Pointer(const Spec& sp, va_list* ap);
  bool Float(const Spec& sp, va_list* ap);
  void NonFinite(const Spec& sp, double v);

  // Decides whether a text argument is UTF-16 or char. An l or w prefix forces wide and h forces
  // narrow. Otherwise the lower-case letter takes the output's own type and the upper-case letter
  // the other one: in a WCHAR format %s reads WCHAR and %S reads char, and in a char format it is
  // the reverse.
  bool WideArgument(const Spec& sp) const {
    if (sp.size == Size::Long || sp.size == Size::Wide) return true;
    if (sp.size == Size::Short) return false;
    bool lower = sp.conv == 's' || sp.conv == 'c';
    return lower == kWideOut;
  }

  Out* buf_;
  size_t cap_;
  Mode mode_;
  size_t count_ = 0;
};

template <typename Out>
long long Formatter<Out>::Run(const Out* fmt, va_list* ap) {
  for (const Out* f = fmt; *f;) {
    if (*f != '%') {
      Put(*f++);
      continue;
    }
    ++f;
    Spec sp;
    if (!ParseSpec(f, ap, sp)) return -1;
    // Checked before `f` moves on, since stepping over the terminator would read past the format.
    if (sp.conv == 0) {
      if (mode_ == Mode::Crt) return -1;  // a format may not end inside a conversion
      break;
    }
    ++f;
    if (!Convert(sp, ap)) return -1;
  }
  // The entry points return int, so a text longer than INT_MAX units is refused like a bad format.
  return count_ > static_cast<size_t>(INT_MAX) ? -1 : static_cast<long long>(count_);
}

template <typename Out>
bool Formatter<Out>::ParseSpec(const Out*& f, va_list* ap, Spec& sp) {
  // Flags may come in any order and may repeat. A leading 0 is always taken here as a flag, so a
  // width never starts with one.
  for (;; ++f) {
    if (*f == '-')
      sp.left = true;
    else if (*f == '+')
      sp.plus = true;
    else if (*f == ' ')
      sp.space = true;
    else if (*f == '#')
      sp.alt = true;
    else if (*f == '0')
      sp.zero = true;
    else
      break;
  }
  // Reads a number or, for '*', the next int argument. Width is read before precision and both
  // before the value, which is the order in which the caller passes them. Digits that exceed
  // INT_MAX refuse the format before the sum can overflow.
  auto number = [&](long long& v) {
    if (*f == '*') {
      ++f;
      v = va_arg(*ap, int);
      return true;
    }
    for (v = 0; *f >= '0' && *f <= '9'; ++f) {
      v = v * 10 + (*f - '0');
      if (v > INT_MAX) return false;
    }
    return true;
  };
  if (!number(sp.width)) return false;
  // A negative '*' width means left-justified: -5 acts as "-5" in the format. The long long makes
  // the negation of INT_MIN fit.
  if (sp.width < 0) sp.left = true, sp.width = -sp.width;
  if (*f == '.') {
    ++f;
    // A dot without digits gives precision 0, while a negative '*' precision counts as none given.
    if (!number(sp.precision)) return false;
    if (sp.precision < 0) sp.precision = -1;
  }
  sp.size = ReadSize(f);
  sp.conv = *f;
  return true;
}

template <typename Out>
bool Formatter<Out>::Convert(const Spec& sp, va_list* ap) {
  switch (sp.conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      Integer(sp, ap);
      return true;
    case 'c':
    case 'C':
      Char(sp, ap);
      return true;
    case 's':
    case 'S':
      String(sp, ap);
      return true;
    case 'p':
      Pointer(sp, ap);
      return true;
    case '%':
      // Takes no argument and ignores flags and width, so "%5%" writes a single percent sign.
      Put('%');
      return true;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // In User32 mode a floating-point letter leaves the switch instead and is copied as text, so
      // "%f" writes "f".
      if (mode_ == Mode::Crt) return Float(sp, ap);
      break;
    default:
      break;
  }
  // %n and unknown conversions: the C runtime refuses them, wsprintf copies the letter.
  if (mode_ == Mode::Crt) return false;
  Put(static_cast<Out>(sp.conv));
  return true;
}

// Pads with spaces only; the zero flag has no effect on what passes through here (text,
// characters, pointers, infinities and NaNs). "%5s" with "ab" writes three spaces and then "ab".
template <typename Out>
void Formatter<Out>::Padded(const Spec& sp, const Out* s, size_t n) {
  long long pad = sp.width > static_cast<long long>(n) ? sp.width - static_cast<long long>(n) : 0;
  if (!sp.left) Pad(' ', pad);
  PutText(s, n);
  if (sp.left) Pad(' ', pad);
}

template <typename Out>
void Formatter<Out>::String(const Spec& sp, va_list* ap) {
  // The precision limits the units read from the source, before any code-page conversion. Because
  // the length search stops there too, "%.3s" works on a three-unit array without a terminator.
  // The "(null)" text is cut in the same way.
  size_t max = sp.precision < 0 ? SIZE_MAX : static_cast<size_t>(sp.precision);
  std::basic_string<Out> text;
  if (WideArgument(sp)) {
    const WCHAR* s = va_arg(*ap, const WCHAR*);
    if (!s) s = u"(null)";
    std::u16string_view v(s, wcsnlen(s, max));
    if constexpr (kWideOut)
      text.assign(v);
    else
      text = zu::Utf16ToCp1252(v);
  } else {
    const char* s = va_arg(*ap, const char*);
    if (!s) s = "(null)";
    std::string_view v(s, strnlen(s, max));
    if constexpr (kWideOut)
      text = zu::Cp1252ToUtf16(v);
    else
      text.assign(v);
  }
  Padded(sp, text.data(), text.size());
}

template <typename Out>
void Formatter<Out>::Char(const Spec& sp, va_list* ap) {
  // Character arguments arrive promoted to int. A zero character is written and counted like any
  // other, because its length is passed explicitly.
  int c = va_arg(*ap, int);
  Out out;
  if (WideArgument(sp)) {
    char16_t w = static_cast<char16_t>(c);
    if constexpr (kWideOut)
      out = w;
    else
      out = zu::Utf16ToCp1252(std::u16string_view(&w, 1))[0];
  } else {
    char n = static_cast<char>(c);
    if constexpr (kWideOut)
      out = zu::Cp1252ToUtf16(std::string_view(&n, 1))[0];
    else
      out = n;
  }
  Padded(sp, &out, 1);
}

template <typename Out>
void Formatter<Out>::Integer(const Spec& sp, va_list* ap) {
  bool isSigned = sp.conv == 'd' || sp.conv == 'i';
  int64_t s = 0;
  uint64_t u = 0;
  // Narrows the argument to the size asked for, keeping a signed and an unsigned reading. With
  // %hhd the int 255 becomes -1, with %hhu it stays 255. For the 32-bit sizes, going through
  // uint32_t keeps -1 under %x at ffffffff instead of sign-extending it to sixteen digits.
  switch (sp.size) {
    case Size::Char:
      s = static_cast<signed char>(va_arg(*ap, int));
      u = static_cast<unsigned char>(s);
      break;
    case Size::Short:
      s = static_cast<short>(va_arg(*ap, int));
      u = static_cast<unsigned short>(s);
      break;
    case Size::LongLong:
    case Size::Ptr:
    case Size::LongDouble:
      s = va_arg(*ap, long long);
      u = static_cast<uint64_t>(s);
      break;
    case Size::Default:
    case Size::Long:
    case Size::Int32:
    case Size::Wide:
      s = va_arg(*ap, int);
      u = static_cast<uint32_t>(s);
      break;
  }
  // The magnitude is negated as unsigned, so the lowest 64-bit value, which has no positive
  // counterpart, still gives 9223372036854775808.
  if (isSigned)
    Digits(sp, s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s), s < 0, true);
  else
    Digits(sp, u, false, false);
}

template <typename Out>
void Formatter<Out>::Digits(const Spec& sp, uint64_t mag, bool negative, bool isSigned) {
  unsigned base = sp.conv == 'o' ? 8 : (sp.conv == 'x' || sp.conv == 'X') ? 16 : 10;
  const char* alphabet = sp.conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // Holds the digits in reverse order, lowest first. The longest case, 64 bits in octal, takes 22.
  char digits[24];
  int nd = 0;
  bool zeroValue = mag == 0;
  // The value 0 with precision 0 has no digits at all.
  if (!(zeroValue && sp.precision == 0)) {
    do {
      digits[nd++] = alphabet[mag % base];
      mag /= base;
    } while (mag);
  }
  char prefix[3] = {};
  int np = 0;
  // Only decimal conversions are signed, so a sign and a 0x prefix never occur together and two
  // characters are enough.
  if (isSigned && (negative || sp.plus || sp.space)) prefix[np++] = negative ? '-' : (sp.plus ? '+' : ' ');
  if (sp.alt && base == 16 && !zeroValue) prefix[np++] = '0', prefix[np++] = static_cast<char>(sp.conv);
  long long zeros = sp.precision > nd ? sp.precision - nd : 0;
  // The octal # form needs a leading zero, and one is added only when none is there yet: 8 gives
  // "010", 0 stays "0", and 0 with precision 0 gives "0".
  if (sp.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
  long long body = np + zeros + nd;
  // The zero flag turns the missing width into zeros after the sign, unless '-' or a precision is
  // given. For "%05d" with -42 the body is 3, two zeros are added and the text is "-0042". With
  // "%8.3d" and 5 the precision wins, giving five spaces and "005".
  if (sp.zero && !sp.left && sp.precision < 0 && sp.width > body) zeros += sp.width - body, body = sp.width;
  long long pad = sp.width > body ? sp.width - body : 0;
  if (!sp.left) Pad(' ', pad);
  PutText(prefix, np);
  Pad('0', zeros);
  for (int i = nd - 1; i >= 0; --i) Put(digits[i]);
  if (sp.left) Pad(' ', pad);
}

template <typename Out>
void Formatter<Out>::Pointer(const Spec& sp, va_list* ap) {
  auto v = reinterpret_cast<uintptr_t>(va_arg(*ap, void*));
  Out text[16];
  // Fills all sixteen places from the right, so 0x1234 becomes 0000000000001234, without a 0x
  // prefix.
  for (int i = 15; i >= 0; --i, v >>= 4) text[i] = "0123456789ABCDEF"[v & 0xF];
  Padded(sp, text, 16);
}

template <typename Out>
bool Formatter<Out>::Float(const Spec& sp, va_list* ap) {
  double v = va_arg(*ap, double);  // long double is double on Windows, so %Lf reads a double too
  if (!std::isfinite(v)) {
    NonFinite(sp, v);
    return true;
  }
  if (sp.precision > kMaxFloatPrecision) return false;
  // Rebuilds the conversion as a narrow format for snprintf. Width and precision go in as plain
  // numbers, since any '*' arguments are already consumed, and the size prefix is dropped because
  // the value is a double.
  std::string f = "%";
  if (sp.left) f += '-';
  if (sp.plus) f += '+';
  if (sp.space) f += ' ';
  if (sp.alt) f += '#';
  if (sp.zero) f += '0';
  if (sp.width > 0) f += std::to_string(sp.width);
  long long precision = sp.precision;
  if (precision < 0 && (sp.conv == 'a' || sp.conv == 'A')) precision = 13;  // all 52 bits, as MSVC prints
  if (precision >= 0) f += "." + std::to_string(precision);
  f += static_cast<char>(sp.conv);
  // The first call only measures; the second writes into a string of that length plus the
  // terminator.
  int n = std::snprintf(nullptr, 0, f.c_str(), v);
  if (n < 0) return false;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), f.c_str(), v);
  PutText(text.data(), static_cast<size_t>(n));
  return true;
}

template <typename Out>
void Formatter<Out>::NonFinite(const Spec& sp, double v) {
  uint64_t bits;
  // The sign is read from the bit itself, because a NaN has one too and comparing it with zero
  // would not show it.
  std::memcpy(&bits, &v, sizeof bits);
  bool negative = bits >> 63;
  std::string text = negative ? "-" : (sp.plus ? "+" : (sp.space ? " " : ""));
  if (std::isinf(v)) {
    text += "inf";
  } else {
    constexpr uint64_t kQuiet = 1ull << 51;
    if (!(bits & kQuiet))
      text += "nan(snan)";
    else if (negative && (bits & (kQuiet - 1)) == 0)
      text += "nan(ind)";  // the x86 default NaN (0.0 / 0.0)
    else
      text += "nan";
  }
  bool upper = sp.conv == 'E' || sp.conv == 'F' || sp.conv == 'G' || sp.conv == 'A';
  std::basic_string<Out> out;
  // Upper-cases letters only, so the brackets stay: %F gives "-NAN(IND)" for the default NaN.
  for (char c : text) out += static_cast<Out>(upper && c >= 'a' && c <= 'z' ? c - 0x20 : c);
  Padded(sp, out.data(), out.size());
}

// Formats into buf (up to cap units, not terminated); the full length, or -1 for a refused format.
template <typename Out>
long long FormatInto(Out* buf, size_t cap, const Out* fmt, va_list args, Mode mode = Mode::Crt) {
  va_list ap;
  // The copy leaves the caller's list unread, so ToString can pass the same one twice. It is also
  // a true va_list object here, where a va_list parameter may have decayed to a pointer whose
  // address has another type.
  va_copy(ap, args);
  long long n = Formatter<Out>(buf, cap, mode).Run(fmt, &ap);
  va_end(ap);
  return n;
}

// Reports a failure through errno and -1. Given a buffer it also leaves an empty string there;
// callers that must not touch the buffer pass null.
template <typename Out>
int Refuse(Out* buf, size_t size, int err) {
  if (buf && size > 0) buf[0] = 0;
  errno = err;
  return -1;
}

template <typename Out>
int PrintS(Out* buf, size_t count, const Out* fmt, va_list args) {
  if (!buf || count == 0) return Refuse(buf, count, EINVAL);
  if (!fmt) return Refuse(buf, count, EINVAL);
  long long n = FormatInto(buf, count, fmt, args);
  if (n < 0) return Refuse(buf, count, EINVAL);
  // The terminator must fit too: "hello" needs a count of 6, and with 5 the result is an empty
  // string and ERANGE.
  if (static_cast<size_t>(n) >= count) return Refuse(buf, count, ERANGE);
  buf[n] = 0;
  return static_cast<int>(n);
}

template <typename Out>
int PrintNS(Out* buf, size_t size, size_t maxCount, const Out* fmt, va_list args) {
  if (!buf || size == 0 || !fmt) return Refuse(buf, size, EINVAL);
  // Cutting the text is allowed only when the caller asked for it, by _TRUNCATE or by a limit
  // below the buffer size. With size 8 and maxCount 3, "hello" is stored as "hel" and returns -1;
  // with size 4 and maxCount 10 it is refused with ERANGE.
  bool truncates = maxCount == _TRUNCATE || maxCount < size;
  size_t limit = maxCount < size ? maxCount : size - 1;
  long long n = FormatInto(buf, limit, fmt, args);
  if (n < 0) return Refuse(buf, size, EINVAL);
  if (static_cast<size_t>(n) <= limit) {
    buf[n] = 0;
    return static_cast<int>(n);
  }
  if (!truncates) return Refuse(buf, size, ERANGE);
  buf[limit] = 0;
  return -1;
}

template <typename Out>
int PrintN(Out* buf, size_t count, const Out* fmt, va_list args) {
  if (!fmt || (!buf && count > 0)) return Refuse<Out>(nullptr, 0, EINVAL);
  long long n = FormatInto(buf, count, fmt, args);
  if (n < 0) return Refuse<Out>(nullptr, 0, EINVAL);
  if (!buf) return static_cast<int>(n);  // the size query
  // The terminator is written only if there is room. With count 5, "hello" fills the buffer, gets
  // no terminator and returns 5; a longer text leaves its first 5 units and returns -1.
  if (static_cast<size_t>(n) < count) buf[n] = 0;
  return static_cast<size_t>(n) <= count ? static_cast<int>(n) : -1;
}

template <typename Out>
int Count(const Out* fmt, va_list args) {
  if (!fmt) return Refuse<Out>(nullptr, 0, EINVAL);
  long long n = FormatInto<Out>(nullptr, 0, fmt, args);
  return n < 0 ? Refuse<Out>(nullptr, 0, EINVAL) : static_cast<int>(n);
}

template <typename Out>
std::basic_string<Out> ToString(const Out* fmt, va_list args) {
  if (!fmt) return {};
  // Measures first, then formats again into a string of exactly that length. A refused format and
  // an empty result both come back as an empty string.
  long long n = FormatInto<Out>(nullptr, 0, fmt, args);
  if (n <= 0) return {};
  try {
    std::basic_string<Out> out(static_cast<size_t>(n), Out{});
    FormatInto(out.data(), out.size(), fmt, args);
    return out;
  } catch (const std::bad_alloc&) {  // a width near INT_MAX asks for gigabytes
    return {};
  }
}

}  // namespace

// Body of a variadic entry point whose last named parameter is `fmt`. The result is kept in `r` so
// that va_end runs before the return.
#define ZU_FORWARD(call) \
  va_list args;          \
  va_start(args, fmt);   \
  int r = call;          \
  va_end(args);          \
  return r

int swprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
  ZU_FORWARD(PrintS(buf, count, fmt, args));
}
int vswprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
  return PrintS(buf, count, fmt, args);
}
int _snwprintf_s(WCHAR* buf, size_t bufSize, size_t maxCount, const WCHAR* fmt, ...) {
  ZU_FORWARD(PrintNS(buf, bufSize, maxCount, fmt, args));
}
int _vsnwprintf_s(WCHAR* buf, size_t bufSize, size_t maxCount, const WCHAR* fmt, va_list args) {
  return PrintNS(buf, bufSize, maxCount, fmt, args);
}
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
  ZU_FORWARD(PrintN(buf, count, fmt, args));
}
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
  return PrintN(buf, count, fmt, args);
}
int _scwprintf(const WCHAR* fmt, ...) {
  ZU_FORWARD(Count(fmt, args));
}
int _vscwprintf(const WCHAR* fmt, va_list args) {
  return Count(fmt, args);
}

int wsprintfW(WCHAR* buf, const WCHAR* fmt, ...) {
  ZU_FORWARD(wvsprintfW(buf, fmt, args));
}
int wvsprintfW(WCHAR* buf, const WCHAR* fmt, va_list args) {
  constexpr size_t kMax = 1024;  // user32 never writes more, terminator included
  if (!buf || !fmt) return 0;
  long long n = FormatInto(buf, kMax - 1, fmt, args, Mode::User32);
  // The function is given no buffer size, so the caller must provide for up to 1024 units. A text
  // of 2000 units is cut to 1023 plus the terminator, and the count returned is what was stored,
  // not the full length. A refused format gives an empty string and 0.
  size_t stored = n < 0 ? 0 : std::min(static_cast<size_t>(n), kMax - 1);
  buf[stored] = 0;
  return static_cast<int>(stored);
}

int sprintf_s(char* buf, size_t count, const char* fmt, ...) {
  ZU_FORWARD(PrintS(buf, count, fmt, args));
}
int vsprintf_s(char* buf, size_t count, const char* fmt, va_list args) {
  return PrintS(buf, count, fmt, args);
}
int _snprintf_s(char* buf, size_t bufSize, size_t maxCount, const char* fmt, ...) {
  ZU_FORWARD(PrintNS(buf, bufSize, maxCount, fmt, args));
}
int _vsnprintf_s(char* buf, size_t bufSize, size_t maxCount, const char* fmt, va_list args) {
  return PrintNS(buf, bufSize, maxCount, fmt, args);
}
int _snprintf(char* buf, size_t count, const char* fmt, ...) {
  ZU_FORWARD(PrintN(buf, count, fmt, args));
}
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args) {
  return PrintN(buf, count, fmt, args);
}
int _scprintf(const char* fmt, ...) {
  ZU_FORWARD(Count(fmt, args));
}
int _vscprintf(const char* fmt, va_list args) {
  return Count(fmt, args);
}

#undef ZU_FORWARD

namespace zu {

// Returns the whole text at its own length, so the caller needs no buffer; a null format gives an
// empty string.
std::u16string FormatW(const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string r = ToString(fmt, args);
  va_end(args);
  return r;
}
std::u16string VFormatW(const WCHAR* fmt, va_list args) {
  return ToString(fmt, args);
}

std::string FormatA(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string r = ToString(fmt, args);
  va_end(args);
  return r;
}
std::string VFormatA(const char* fmt, va_list args) {
  return ToString(fmt, args);
}

}  // namespace zu
