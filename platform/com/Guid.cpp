/*
 * Turns GUIDs into braced text and back, and makes random ones. The public writers all end in
 * Format, which needs room for 39 characters, so its callers check or allocate that first. The
 * public readers share GuidFromString and differ only in the code they give for malformed text;
 * below it, Parse checks the shape before GetHex walks the digits. Nothing is kept between calls.
 */
#include "platform/com/Guid.h"

#include <uuid/uuid.h>

#include <cstring>

#include "platform/com/TaskMem.h"

namespace {

constexpr int kGuidChars = 38;  // {8-4-4-4-12}

// Writes the highest digit first and moves the caller's pointer past the text: 0x1A with 2 digits
// gives '1' (shift 4), then 'A' (shift 0).
void PutHex(LPOLESTR& out, unsigned long long value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) *out++ = static_cast<OLECHAR>(kHex[(value >> (4 * i)) & 0xF]);
}

void Format(REFGUID g, LPOLESTR out) {
  *out++ = u'{';
  PutHex(out, g.Data1, 8);
  *out++ = u'-';
  PutHex(out, g.Data2, 4);
  *out++ = u'-';
  PutHex(out, g.Data3, 4);
  *out++ = u'-';
  PutHex(out, g.Data4[0], 2);
  PutHex(out, g.Data4[1], 2);
  *out++ = u'-';
  for (int i = 2; i < 8; ++i) PutHex(out, g.Data4[i], 2);
  *out++ = u'}';
  *out = 0;
}

int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `p`; the text is long enough (checked by the caller).
bool GetHex(LPCOLESTR& p, int digits, unsigned long long& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(*p++);
    if (v < 0) return false;
    value = (value << 4) | static_cast<unsigned>(v);
  }
  return true;
}

bool Parse(LPCOLESTR s, GUID& g) {
  // Length first, so that the reads below never run past the terminator.
  for (int i = 0; i < kGuidChars; ++i)
    if (s[i] == 0) return false;
  // Index 38 must be the terminator, so longer text is refused as well. The braces sit at 0 and
  // 37, the dashes at 9, 14, 19 and 24.
  if (s[kGuidChars] != 0 || s[0] != u'{' || s[37] != u'}') return false;
  if (s[9] != u'-' || s[14] != u'-' || s[19] != u'-' || s[24] != u'-') return false;
  LPCOLESTR p = s + 1;
  unsigned long long v = 0;
  if (!GetHex(p, 8, v)) return false;
  g.Data1 = static_cast<DWORD>(v);
  ++p;
  if (!GetHex(p, 4, v)) return false;
  g.Data2 = static_cast<WORD>(v);
  ++p;
  if (!GetHex(p, 4, v)) return false;
  g.Data3 = static_cast<WORD>(v);
  ++p;
  for (int i = 0; i < 8; ++i) {
    // Steps over the dash at 24, which splits Data4 after its second byte.
    if (i == 2) ++p;
    if (!GetHex(p, 2, v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  return true;
}

HRESULT StringFromGuidAlloc(REFGUID g, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  Format(g, *out);
  return S_OK;
}

HRESULT GuidFromString(LPCOLESTR s, GUID* out, HRESULT malformed) {
  if (!out) return E_INVALIDARG;
  *out = GUID_NULL;
  if (!s) return S_OK;
  // Parse fills its target field by field, so a local keeps a half-read GUID out of the caller's
  // output.
  GUID g{};
  if (!Parse(s, g)) return malformed;
  *out = g;
  return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < kGuidChars + 1) return 0;
  Format(rguid, lpsz);
  return kGuidChars + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  return StringFromGuidAlloc(rclsid, lplpsz);
}
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
  return StringFromGuidAlloc(rclsid, lplpsz);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  return GuidFromString(lpsz, pclsid, CO_E_CLASSSTRING);
}
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  return GuidFromString(lpsz, lpiid, E_INVALIDARG);
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  uuid_t u;
  uuid_generate_random(u);
  // libuuid keeps the fields big-endian, as the text form shows them.
  pguid->Data1 = (DWORD{u[0]} << 24) | (DWORD{u[1]} << 16) | (DWORD{u[2]} << 8) | u[3];
  pguid->Data2 = static_cast<WORD>((u[4] << 8) | u[5]);
  // The version digit is the high half of u[6], so it lands in the top four bits of Data3.
  pguid->Data3 = static_cast<WORD>((u[6] << 8) | u[7]);
  std::memcpy(pguid->Data4, u + 8, 8);
  return S_OK;
}
