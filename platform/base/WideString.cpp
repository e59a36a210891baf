/*
 * Implements the string functions over zero-terminated arrays of 16-bit units. Comparisons of
 * strings run through CompareN with a folding function, and the bounded copies and appends check
 * their arguments and then meet in CopyAt, which decides between fitting, cutting and failing.
 * Failures of the _s copy and case functions go through Fail, which sets errno and returns the
 * same code. The unchecked functions trust the caller for valid pointers and enough room.
 */
#include "platform/base/WideString.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/WideCType.h"

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

namespace {

int Sign(int d) {
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Stops at the first difference, at a terminator shared by both strings, or after count units.
// Order is by code unit, so surrogate pairs sort below U+E000 to U+FFFF.
template <typename Fold>
int CompareN(const WCHAR* a, const WCHAR* b, size_t count, Fold fold) {
  for (size_t i = 0; i < count; ++i) {
    int x = fold(a[i]), y = fold(b[i]);
    if (x != y || x == 0) return Sign(x - y);
  }
  return 0;
}

int Same(WCHAR c) {
  return c;
}
int Lower(WCHAR c) {
  return towlower(c);
}

// Fails the _s way: the destination, when there is one, is left empty.
errno_t Fail(WCHAR* dest, size_t destSize, errno_t code) {
  if (dest && destSize > 0) dest[0] = 0;
  errno = code;
  return code;
}

bool Contains(const WCHAR* set, WCHAR c) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// Writes src at offset at, which must be below destSize. With destSize 5 and at 2, "xy" fits with
// its terminator in dest[4]; "xyz" has n = 3, not less than 5 - 2, and fails. Under _TRUNCATE the
// same "xyz" is cut to n = 5 - 1 - 2 = 2 and gives STRUNCATE. A failure empties the whole
// destination, including the text that stood before at.
errno_t CopyAt(WCHAR* dest, size_t destSize, size_t at, const WCHAR* src, size_t count) {
  size_t n = wcsnlen(src, count);
  if (count == _TRUNCATE && at + n >= destSize) {
    n = destSize - 1 - at;
    std::memmove(dest + at, src, n * sizeof(WCHAR));
    dest[at + n] = 0;
    return src[n] ? STRUNCATE : 0;
  }
  if (n >= destSize - at) return Fail(dest, destSize, ERANGE);
  std::memmove(dest + at, src, n * sizeof(WCHAR));
  dest[at + n] = 0;
  return 0;
}

errno_t ChangeCase(WCHAR* str, size_t size, WCHAR (*map)(WCHAR)) {
  if (!str || size == 0) return Fail(str, size, EINVAL);
  size_t n = wcsnlen(str, size);
  // No terminator was found within size, so the string is emptied rather than partly converted.
  if (n == size) return Fail(str, size, EINVAL);
  for (size_t i = 0; i < n; ++i) str[i] = map(str[i]);
  return 0;
}

}  // namespace

int wcscmp(const WCHAR* a, const WCHAR* b) {
  return CompareN(a, b, static_cast<size_t>(-1), Same);
}
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  return CompareN(a, b, count, Same);
}
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  // Going through _wcsnicmp, with a count no string reaches, brings its null check along; wcscmp
  // has none.
  return _wcsnicmp(a, b, static_cast<size_t>(-1));
}
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  constexpr int kCompareError = 0x7FFFFFFF;  // MSVC's _NLSCMPERROR
  // A zero count compares equal even for null pointers, so this precedes the null check.
  if (count == 0) return 0;
  if (!a || !b) {
    errno = EINVAL;
    return kCompareError;
  }
  return CompareN(a, b, count, Lower);
}

errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
  if (!dest || destSize == 0) return Fail(nullptr, 0, EINVAL);
  if (!src) return Fail(dest, destSize, EINVAL);
  // The count -2 means no practical limit while differing from _TRUNCATE (-1), so a source that is
  // too long fails with ERANGE instead of being cut.
  return CopyAt(dest, destSize, 0, src, static_cast<size_t>(-2));
}

errno_t wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count) {
  // Copying nothing to no buffer counts as success and leaves errno alone.
  if (count == 0 && !dest && destSize == 0) return 0;
  if (!dest || destSize == 0) return Fail(nullptr, 0, EINVAL);
  // A zero count still empties the destination, and src may then be null.
  if (count == 0) return dest[0] = 0, 0;
  if (!src) return Fail(dest, destSize, EINVAL);
  return CopyAt(dest, destSize, 0, src, count);
}

errno_t wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
  if (!dest || destSize == 0) return Fail(nullptr, 0, EINVAL);
  if (!src) return Fail(dest, destSize, EINVAL);
  size_t at = wcsnlen(dest, destSize);
  if (at == destSize) return Fail(dest, destSize, EINVAL);  // no terminator inside the buffer
  return CopyAt(dest, destSize, at, src, static_cast<size_t>(-2));
}

errno_t wcsncat_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count) {
  if (count == 0 && !dest && destSize == 0) return 0;
  if (!dest || destSize == 0) return Fail(nullptr, 0, EINVAL);
  if (!src && count != 0) return Fail(dest, destSize, EINVAL);
  size_t at = wcsnlen(dest, destSize);
  if (at == destSize) return Fail(dest, destSize, EINVAL);
  // Tested only after the terminator search, so an unterminated destination fails even when
  // nothing is to be appended.
  if (count == 0) return 0;
  return CopyAt(dest, destSize, at, src, count);
}

errno_t _wcslwr_s(WCHAR* str, size_t size) {
  return ChangeCase(str, size, towlower);
}
errno_t _wcsupr_s(WCHAR* str, size_t size) {
  return ChangeCase(str, size, towupper);
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
  // The + 1 carries the terminator along.
  std::memmove(dest, src, (wcslen(src) + 1) * sizeof(WCHAR));
  return dest;
}

WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count) {
  size_t n = wcsnlen(src, count);
  std::memmove(dest, src, n * sizeof(WCHAR));
  for (size_t i = n; i < count; ++i) dest[i] = 0;
  return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
  wcscpy(dest + wcslen(dest), src);
  return dest;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Comparing before the end test lets a search for 0 return the terminator's position.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) {
  // The cast to const selects the other overload; without it this function would call itself.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* last = nullptr;
  for (;; ++s) {
    if (*s == c) last = s;
    if (!*s) return last;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  size_t n = wcslen(find);
  if (n == 0) return s;
  for (; *s; ++s)
    if (*s == *find && wcsncmp(s, find, n) == 0) return s;
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find));
}

const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
  for (; *s; ++s)
    if (Contains(set, *s)) return s;
  return nullptr;
}
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set) {
  return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(s), set));
}

size_t wcsspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && Contains(set, s[n])) ++n;
  return n;
}

size_t wcscspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && !Contains(set, s[n])) ++n;
  return n;
}

WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
  if (copy) std::memcpy(copy, s, bytes);
  return copy;
}

WCHAR* wmemcpy(WCHAR* dest, const WCHAR* src, size_t count) {
  // With a zero count the pointers may be null, which memcpy itself does not allow.
  if (count) std::memcpy(dest, src, count * sizeof(WCHAR));
  return dest;
}

WCHAR* wmemmove(WCHAR* dest, const WCHAR* src, size_t count) {
  if (count) std::memmove(dest, src, count * sizeof(WCHAR));
  return dest;
}

WCHAR* wmemset(WCHAR* dest, WCHAR c, size_t count) {
  for (size_t i = 0; i < count; ++i) dest[i] = c;
  return dest;
}

// Zero units are compared like the others and do not end the comparison, unlike in wcsncmp.
int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Overwrites the delimiter after each token with 0, so str must be writable. For ",a,,b" and
// delimiter "," the first call returns "a", zeroes index 2 and saves index 3; the next skips to
// "b" and saves the terminator at 5.
WCHAR* wcstok_s(WCHAR* str, const WCHAR* delim, WCHAR** context) {
  if (!delim || !context || (!str && !*context)) {
    errno = EINVAL;
    return nullptr;
  }
  WCHAR* p = str ? str : *context;
  p += wcsspn(p, delim);
  if (!*p) {
    *context = p;
    return nullptr;
  }
  WCHAR* end = p + wcscspn(p, delim);
  // At the end of the string the position stays on the terminator, so the following call finds no
  // token and returns null.
  if (*end) *end++ = 0;
  *context = end;
  return p;
}

WCHAR* wcstok(WCHAR* str, const WCHAR* delim, WCHAR** context) {
  return wcstok_s(str, delim, context);
}
