/*
 * Finds the size and the start of the pixel rows of a binary PGM or PPM held in memory, without
 * copying the rows. ReadPnmHeader checks the two magic bytes, lets ReadField take width, height
 * and maxval in that order through one shared position, then checks their ranges and the bytes
 * left. The result is filled in only when all checks have passed.
 */
#include "tools/zu-pipe/PnmInput.h"

namespace zupipe {
namespace {

bool IsSpace(BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and "#" comments, then reads a decimal number of at most 6 digits.
bool ReadField(const std::vector<BYTE>& f, size_t& at, long* pValue) {
  while (at < f.size() && (IsSpace(f[at]) || f[at] == '#')) {
    if (f[at] == '#') {
      while (at < f.size() && f[at] != '\n') ++at;
    } else {
      ++at;
    }
  }
  long v = 0;
  size_t digits = 0;
  // Taking up to 7 digits lets the next line see a number that is too long: 1234567 is refused,
  // not cut to 123456. v stays below 10 million, so it cannot overflow.
  for (; at < f.size() && f[at] >= '0' && f[at] <= '9' && digits < 7; ++at, ++digits) v = v * 10 + (f[at] - '0');
  if (digits == 0 || digits > 6) return false;
  *pValue = v;
  return true;
}

}  // namespace

bool ReadPnmHeader(const std::vector<BYTE>& file, PnmImage* pImage, std::string* pError) {
  if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) {
    *pError = "not a binary PGM or PPM file (P5 or P6)";
    return false;
  }
  size_t at = 2;
  long width = 0, height = 0, maxval = 0;
  if (!ReadField(file, at, &width) || !ReadField(file, at, &height) || !ReadField(file, at, &maxval) ||
      at >= file.size() || !IsSpace(file[at])) {
    *pError = "the PGM or PPM header is not complete";
    return false;
  }
  if (maxval != 255) {
    *pError = "only 8-bit samples (maxval 255) are read, not maxval " + std::to_string(maxval);
    return false;
  }
  if (width < 1 || width > 65535 || height < 1 || height > 65535) {
    *pError = "sides of 1 to 65535 pixels only";
    return false;
  }
  const long components = file[1] == '6' ? 3 : 1;
  const size_t cbRows = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components);
  // Exactly one white-space byte ends the header; the byte after it is already a sample, even if
  // its value is that of a space. Since at < file.size() holds here, the subtraction below cannot
  // wrap.
  const size_t cbHeader = at + 1;
  // Bytes after the rows are accepted and left out of cbRows. A 200 x 120 P6 file needs 200 * 120
  // * 3 = 72000 bytes here.
  if (file.size() - cbHeader < cbRows) {
    *pError = "the rows are cut short (" + std::to_string(file.size() - cbHeader) + " of " + std::to_string(cbRows) +
              " bytes)";
    return false;
  }
  pImage->lWidth = static_cast<LONG>(width);
  pImage->lHeight = static_cast<LONG>(height);
  pImage->lComponents = static_cast<LONG>(components);
  pImage->cbHeader = cbHeader;
  pImage->cbRows = cbRows;
  return true;
}

}  // namespace zupipe
