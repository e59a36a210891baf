// RegGetValueW: a value read with a type restriction, strings always terminated, REG_EXPAND_SZ expanded unless
// the caller asks not to.
#include <cstring>

#include "platform/file/Environment.h"
#include "platform/registry/KeyName.h"
#include "platform/registry/KeyOps.h"
#include "platform/registry/KeyTable.h"
#include "platform/registry/Registry.h"

namespace {

using zu::reg::OpenKey;

// The RRF_RT_* bit that admits a type; 0 for the types only RRF_RT_ANY admits.
DWORD TypeBit(DWORD type) {
  switch (type) {
    case REG_NONE:
      return RRF_RT_REG_NONE;
    case REG_SZ:
      return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
      return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
      return RRF_RT_REG_BINARY;
    case REG_DWORD:
      return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
      return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
      return RRF_RT_REG_QWORD;
    default:
      return 0;
  }
}

// Reads the bytes as UTF-16 units and cuts at the first zero unit. Seven bytes give three units,
// the odd last byte being dropped, and anything after an embedded terminator is lost.
std::u16string AsText(const std::vector<BYTE>& data) {
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  auto end = s.find(u'\0');
  if (end != std::u16string::npos) s.resize(end);
  return s;
}

// Always adds one terminator, so the result is never empty: "ab" gives 6 bytes, an empty text
// gives 2.
std::vector<BYTE> TextBytes(const std::u16string& s) {
  std::vector<BYTE> out((s.size() + 1) * 2, 0);
  std::memcpy(out.data(), s.data(), s.size() * 2);
  return out;
}

// Adds the terminators a stored string may lack: one unit for a string, two for a list.
void Terminate(std::vector<BYTE>& data, bool list) {
  // An odd byte count is padded to a whole unit first, because the checks below step back from the
  // end two bytes at a time.
  if (data.size() % 2) data.push_back(0);
  auto unitZero = [&](size_t fromEnd) {
    return data.size() >= 2 * fromEnd && data[data.size() - 2 * fromEnd] == 0 &&
           data[data.size() - 2 * fromEnd + 1] == 0;
  };
  if (!unitZero(1)) data.insert(data.end(), {0, 0});
  // An empty list ends up with two zero units (4 bytes); a list that already ends in one
  // terminator gains only the second.
  if (list && !unitZero(2)) data.insert(data.end(), {0, 0});
}

// The restriction's size rules: DWORD and QWORD data must have their size; REG_BINARY stands in for them only
// when the caller asked for a number.
DWORD CheckSize(DWORD type, size_t size, DWORD allowed) {
  if (type == REG_DWORD && size != 4) return ERROR_DATATYPE_MISMATCH;
  if (type == REG_QWORD && size != 8) return ERROR_DATATYPE_MISMATCH;
  // RRF_RT_DWORD is the pair REG_BINARY and REG_DWORD, so this equality holds only for a caller
  // that asked for just that pair. With more types allowed, binary data may have any size.
  if (type == REG_BINARY && allowed == RRF_RT_DWORD && size != 4) return ERROR_DATATYPE_MISMATCH;
  if (type == REG_BINARY && allowed == RRF_RT_QWORD && size != 8) return ERROR_DATATYPE_MISMATCH;
  return ERROR_SUCCESS;
}

DWORD Lookup(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD flags, DWORD& type, std::vector<BYTE>& data) {
  OpenKey key;
  if (!zu::reg::LookupKey(hkey, key)) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> names;
  if (DWORD e = zu::reg::SplitKeyPath(zu::reg::PathText(lpSubKey), names)) return e;
  // The handle's own access is checked only when it is read directly; a named sub-key is opened
  // and read here without looking at it.
  if (!names.empty()) {
    OpenKey sub;
    if (DWORD e = zu::reg::OpenSubkey(key, names, sub)) return e;
    key = std::move(sub);
  } else if (!(key.access & KEY_QUERY_VALUE)) {
    return ERROR_ACCESS_DENIED;
  }
  zu::reg::Value value;
  if (DWORD e = zu::reg::ReadValue(key, zu::reg::PathText(lpValue), value)) return e;
  type = value.type;
  data = std::move(value.data);
  // Expansion comes before the type check, so an expanded value counts as REG_SZ and RRF_RT_REG_SZ
  // admits it.
  if (type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
    data = TextBytes(zu::ExpandEnvironment(AsText(data)));
    type = REG_SZ;
  }
  DWORD allowed = flags & RRF_RT_ANY;
  if (allowed != RRF_RT_ANY && (TypeBit(type) & allowed) == 0) return ERROR_UNSUPPORTED_TYPE;
  if (allowed != RRF_RT_ANY)
    if (DWORD e = CheckSize(type, data.size(), allowed)) return e;
  // Added terminators are part of the size reported to the caller.
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) Terminate(data, type == REG_MULTI_SZ);
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                     LPDWORD pcbData) {
  if (pvData && !pcbData) return ERROR_INVALID_PARAMETER;
  DWORD allowed = dwFlags & RRF_RT_ANY;
  if (allowed == 0) return ERROR_INVALID_PARAMETER;
  // An expanded value comes back as REG_SZ, so a restriction naming REG_EXPAND_SZ needs
  // RRF_NOEXPAND; RRF_RT_ANY contains that bit too and is exempt.
  if ((allowed & RRF_RT_REG_EXPAND_SZ) && allowed != RRF_RT_ANY && !(dwFlags & RRF_NOEXPAND))
    return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  std::vector<BYTE> data;
  DWORD e = Lookup(hkey, lpSubKey, lpValue, dwFlags, type, data);
  if (e == ERROR_SUCCESS) {
    if (pdwType) *pdwType = type;
    if (pcbData) {
      auto size = static_cast<DWORD>(data.size());
      // A null pvData is a size query and succeeds. A buffer that is too small receives no data,
      // but the type and the needed size are still reported.
      if (pvData && *pcbData < size) {
        e = ERROR_MORE_DATA;
      } else if (pvData && size) {
        std::memcpy(pvData, data.data(), size);
      }
      // Must run before *pcbData is overwritten, while it still holds the buffer's capacity: with
      // room for 4 bytes and a value of 10, 4 are cleared and 10 is reported.
      if (e == ERROR_MORE_DATA && (dwFlags & RRF_ZEROONFAILURE)) std::memset(pvData, 0, *pcbData);
      *pcbData = size;
    }
    return static_cast<LSTATUS>(e);
  }
  if ((dwFlags & RRF_ZEROONFAILURE) && pvData && pcbData) std::memset(pvData, 0, *pcbData);
  return static_cast<LSTATUS>(e);
}
