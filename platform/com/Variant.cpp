/*
 * Implements the life cycle of a VARIANT (init, clear, copy) and its conversion to another type.
 * VariantChangeType checks both types, lets ViewOf read through a by-reference source, and has
 * Convert build the result in a local VARIANT before the destination is cleared. Numeric
 * conversions go through Number: NumberOf reads the source into it, and StoreNumber or TextOf
 * writes it out after range checks or formatting. VariantClear and VariantCopy share CheckType,
 * which refuses types whose ownership they cannot handle.
 */
#include "platform/com/Variant.h"

#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"

namespace {

// These bits and VT_TYPEMASK together cover the whole VARTYPE, so CheckType can split a type into
// base and flags with nothing left over.
constexpr VARTYPE kFlags = VT_VECTOR | VT_ARRAY | VT_BYREF | VT_RESERVED;

bool IsScalar(VARTYPE base) {
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// S_OK for a type whose value this layer can clear and copy.
HRESULT CheckType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  VARTYPE flags = vt & kFlags;
  if (flags == 0) return IsScalar(base) ? S_OK : DISP_E_BADVARTYPE;
  // A by-reference value is only a pointer that nobody here frees, so more base types pass than by
  // value: VT_BYREF | VT_RECORD is accepted, plain VT_RECORD is not. VT_EMPTY and VT_NULL have no
  // value to point at.
  if (flags == VT_BYREF || flags == (VT_BYREF | VT_ARRAY)) {
    bool ok = (IsScalar(base) && base != VT_EMPTY && base != VT_NULL) || base == VT_VARIANT || base == VT_RECORD;
    return ok ? S_OK : DISP_E_BADVARTYPE;
  }
  if (flags == VT_ARRAY && zu::com::IsByteArrayType(base)) return S_OK;
  return DISP_E_BADVARTYPE;  // arrays by value: byte arrays only
}

// ---- Numbers for VariantChangeType ----

struct Number {
  // kind tells which one of i, u and d holds the value; the others stay 0. Three fields are needed
  // because no single one of these types holds the full range of both 64-bit integers exactly.
  enum Kind { Signed, Unsigned, Real } kind = Signed;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
};

Number Signed(std::int64_t v) {
  return {Number::Signed, v, 0, 0};
}
Number Unsigned(std::uint64_t v) {
  return {Number::Unsigned, 0, v, 0};
}
Number Real(double v) {
  return {Number::Real, 0, 0, v};
}

double AsDouble(const Number& n) {
  switch (n.kind) {
    case Number::Signed:
      return static_cast<double>(n.i);
    case Number::Unsigned:
      return static_cast<double>(n.u);
    case Number::Real:
      return n.d;
  }
  return 0;
}

// Going through double is exact enough here: a large integer may be rounded but never to 0. NaN
// compares unequal to 0, so it counts as nonzero.
bool IsZero(const Number& n) {
  return AsDouble(n) == 0;
}

// The ASCII form of a BSTR with blanks trimmed; false for a text with characters outside ASCII.
bool AsciiTrimmed(BSTR s, std::string& out) {
  UINT n = SysStringLen(s);
  out.clear();
  for (UINT k = 0; k < n; ++k) {
    // An embedded NUL must be refused, or strcasecmp in NumberFromText would stop at it and take
    // "true" followed by NUL and more text for the word.
    if (s[k] == 0 || s[k] > 0x7E) return false;
    out.push_back(static_cast<char>(s[k]));
  }
  std::size_t b = out.find_first_not_of(" \t");
  if (b == std::string::npos) {
    out.clear();
    return true;
  }
  out = out.substr(b, out.find_last_not_of(" \t") - b + 1);
  return true;
}

// Accepts an optional sign followed by decimal digits only. A false result is not final, since
// NumberFromText then tries ParseReal, which also picks up integers too large for 64 bits.
bool ParseInteger(const std::string& t, Number& n) {
  std::size_t k = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (k == t.size()) return false;
  std::uint64_t v = 0;
  for (; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    unsigned digit = static_cast<unsigned>(t[k] - '0');
    // Tests v * 10 + digit for overflow without computing it. The maximum is 18446744073709551615,
    // so with v at 1844674407370955161 a digit of 5 still passes and a 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (t[0] != '-') {
    n = Unsigned(v);
    return true;
  }
  if (v > std::uint64_t{1} << 63) return false;
  // The magnitude 2^63 is valid only as the minimum and has no positive int64 counterpart to
  // negate, so it is handled apart.
  n = Signed(v == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v));
  return true;
}

// The text must not be empty: strtod would consume nothing, the end check would still hold, and
// the result would be 0. NumberFromText filters that case out.
bool ParseReal(const std::string& t, Number& n) {
  // Keeps out forms that strtod would accept by itself, such as hexadecimal, "inf" and "nan".
  // Malformed mixes like "1.2.3" pass here but fail the end check below.
  if (t.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  n = Real(d);
  return true;
}

// allowWords is set only for a VT_BOOL target, so "true" converts to a boolean but is a type
// mismatch for VT_I4. True is -1, the numeric value NumberOf also gives a VT_BOOL.
HRESULT NumberFromText(BSTR s, bool allowWords, Number& n) {
  std::string t;
  if (!AsciiTrimmed(s, t) || t.empty()) return DISP_E_TYPEMISMATCH;
  if (allowWords) {
    bool yes = strcasecmp(t.c_str(), "true") == 0 || strcasecmp(t.c_str(), "#true#") == 0;
    bool no = strcasecmp(t.c_str(), "false") == 0 || strcasecmp(t.c_str(), "#false#") == 0;
    if (yes || no) {
      n = Signed(yes ? -1 : 0);
      return S_OK;
    }
  }
  // The integer parse goes first because a double would lose digits above 2^53.
  if (ParseInteger(t, n) || ParseReal(t, n)) return S_OK;
  return DISP_E_TYPEMISMATCH;
}

// The numeric value of a by-value source, or the reason it has none.
HRESULT NumberOf(const VARIANT& v, bool allowWords, Number& n) {
  switch (v.vt) {
    case VT_EMPTY:
      n = Signed(0);
      return S_OK;
    case VT_I1:
      n = Signed(v.cVal);
      return S_OK;
    case VT_I2:
      n = Signed(v.iVal);
      return S_OK;
    case VT_I4:
      n = Signed(v.lVal);
      return S_OK;
    case VT_INT:
      n = Signed(v.intVal);
      return S_OK;
    case VT_I8:
      n = Signed(v.llVal);
      return S_OK;
    case VT_BOOL:
      n = Signed(v.boolVal ? -1 : 0);
      return S_OK;
    case VT_UI1:
      n = Unsigned(v.bVal);
      return S_OK;
    case VT_UI2:
      n = Unsigned(v.uiVal);
      return S_OK;
    case VT_UI4:
      n = Unsigned(v.ulVal);
      return S_OK;
    case VT_UINT:
      n = Unsigned(v.uintVal);
      return S_OK;
    case VT_UI8:
      n = Unsigned(v.ullVal);
      return S_OK;
    case VT_R4:
      n = Real(v.fltVal);
      return S_OK;
    case VT_R8:
      n = Real(v.dblVal);
      return S_OK;
    case VT_BSTR:
      return NumberFromText(v.bstrVal, allowWords, n);
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
      return E_NOTIMPL;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Range-checks n against lo and hi after rounding a real value. out may be set even when the
// result is false and must then be ignored. hi must not be negative, since the unsigned case casts
// it to uint64.
bool FitsSigned(const Number& n, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  switch (n.kind) {
    case Number::Signed:
      out = n.i;
      return n.i >= lo && n.i <= hi;
    case Number::Unsigned:
      out = static_cast<std::int64_t>(n.u);
      return n.u <= static_cast<std::uint64_t>(hi);
    case Number::Real: {
      if (!std::isfinite(n.d)) return false;
      double r = std::nearbyint(n.d);  // the default rounding: half to even
      // Comparing with hi + 1 using < also works for INT64_MAX, which becomes 2^63 as a double:
      // 2^63 itself is refused, so the cast below stays defined. For VT_I1, 127.4 rounds to 127
      // and fits, while 127.5 rounds to 128 and does not.
      if (!(r >= static_cast<double>(lo) && r < static_cast<double>(hi) + 1.0)) return false;
      out = static_cast<std::int64_t>(r);
      return true;
    }
  }
  return false;
}

bool FitsUnsigned(const Number& n, std::uint64_t hi, std::uint64_t& out) {
  switch (n.kind) {
    case Number::Signed:
      out = static_cast<std::uint64_t>(n.i);
      return n.i >= 0 && static_cast<std::uint64_t>(n.i) <= hi;
    case Number::Unsigned:
      out = n.u;
      return n.u <= hi;
    case Number::Real: {
      if (!std::isfinite(n.d)) return false;
      double r = std::nearbyint(n.d);
      // Rounding comes before this test, so -0.5 becomes negative zero and is stored as 0, and for
      // VT_UI1 254.5 gives 254 while 255.5 gives 256 and is refused.
      if (!(r >= 0 && r < static_cast<double>(hi) + 1.0)) return false;
      out = static_cast<std::uint64_t>(r);
      return true;
    }
  }
  return false;
}

// The member is written even when the value does not fit; that does no harm because StoreNumber
// sets out.vt only on success.
HRESULT StoreSigned(const Number& n, VARTYPE vt, VARIANT& out) {
  std::int64_t v = 0;
  bool ok = false;
  switch (vt) {
    case VT_I1:
      ok = FitsSigned(n, INT8_MIN, INT8_MAX, v);
      out.cVal = static_cast<CHAR>(v);
      break;
    case VT_I2:
      ok = FitsSigned(n, INT16_MIN, INT16_MAX, v);
      out.iVal = static_cast<SHORT>(v);
      break;
    case VT_I4:
      ok = FitsSigned(n, INT32_MIN, INT32_MAX, v);
      out.lVal = static_cast<LONG>(v);
      break;
    case VT_INT:
      ok = FitsSigned(n, INT32_MIN, INT32_MAX, v);
      out.intVal = static_cast<INT>(v);
      break;
    case VT_I8:
      ok = FitsSigned(n, INT64_MIN, INT64_MAX, v);
      out.llVal = v;
      break;
    default:
      break;
  }
  return ok ? S_OK : DISP_E_OVERFLOW;
}

HRESULT StoreUnsigned(const Number& n, VARTYPE vt, VARIANT& out) {
  std::uint64_t v = 0;
  bool ok = false;
  switch (vt) {
    case VT_UI1:
      ok = FitsUnsigned(n, UINT8_MAX, v);
      out.bVal = static_cast<BYTE>(v);
      break;
    case VT_UI2:
      ok = FitsUnsigned(n, UINT16_MAX, v);
      out.uiVal = static_cast<USHORT>(v);
      break;
    case VT_UI4:
      ok = FitsUnsigned(n, UINT32_MAX, v);
      out.ulVal = static_cast<ULONG>(v);
      break;
    case VT_UINT:
      ok = FitsUnsigned(n, UINT32_MAX, v);
      out.uintVal = static_cast<UINT>(v);
      break;
    case VT_UI8:
      ok = FitsUnsigned(n, UINT64_MAX, v);
      out.ullVal = v;
      break;
    default:
      break;
  }
  return ok ? S_OK : DISP_E_OVERFLOW;
}

// out.vt changes only on success, so after a failure the caller's fresh VARIANT is still VT_EMPTY
// and owns nothing.
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT& out) {
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8:
      hr = StoreSigned(n, vt, out);
      break;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_UI8:
      hr = StoreUnsigned(n, vt, out);
      break;
    case VT_R4: {
      double d = AsDouble(n);
      // Only finite values can overflow: 1e39 is refused, while an infinity or NaN is passed on as
      // a float.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<FLOAT>(d);
      break;
    }
    case VT_R8:
      out.dblVal = AsDouble(n);
      break;
    case VT_BOOL:
      out.boolVal = IsZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (SUCCEEDED(hr)) out.vt = vt;
  return hr;
}

// sourceType sets the precision of a real number. A VT_R4 holding 0.1 prints as 0.1 with 7 digits;
// 15 digits would expose the float's error as 0.100000001490116.
std::string TextOf(const Number& n, VARTYPE sourceType) {
  char buf[64];
  switch (n.kind) {
    case Number::Signed:
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
      break;
    case Number::Unsigned:
      std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n.u));
      break;
    case Number::Real:
      std::snprintf(buf, sizeof buf, sourceType == VT_R4 ? "%.7G" : "%.15G", n.d);
      break;
  }
  return buf;
}

// Widens char by char, which is correct only for ASCII text, the only kind ToText passes in.
HRESULT StoreText(const std::string& text, VARIANT& out) {
  std::u16string wide(text.begin(), text.end());
  out.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!out.bstrVal) return E_OUTOFMEMORY;
  out.vt = VT_BSTR;
  return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT& out) {
  if (v.vt == VT_BOOL) {
    if (flags & VARIANT_ALPHABOOL) return StoreText(v.boolVal ? "True" : "False", out);
    return StoreText(v.boolVal ? "-1" : "0", out);
  }
  // Must come before NumberOf, which would turn VT_EMPTY into 0 and so give the text "0" instead
  // of an empty string.
  if (v.vt == VT_EMPTY) return StoreText("", out);
  Number n;
  HRESULT hr = NumberOf(v, false, n);
  if (FAILED(hr)) return hr;
  return StoreText(TextOf(n, v.vt), out);
}

// The reference that QueryInterface returns goes to out, which must release it; the source keeps
// its own. A null interface converts to a null one of the target type without a query.
HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT& out) {
  if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  IUnknown* unk = v.vt == VT_UNKNOWN ? v.punkVal : v.pdispVal;
  void* p = nullptr;
  if (unk) {
    HRESULT hr = unk->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
    if (FAILED(hr)) return hr;
  }
  out.vt = vt;
  out.punkVal = static_cast<IUnknown*>(p);
  if (vt == VT_DISPATCH) out.pdispVal = static_cast<IDispatch*>(p);
  return S_OK;
}

// Names the types whose conversion is answered with E_NOTIMPL. The base is masked first, so
// VT_BYREF | VT_CY counts as well as VT_CY.
bool IsUnbuilt(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  return (vt & VT_ARRAY) || base == VT_CY || base == VT_DATE || base == VT_DECIMAL || base == VT_RECORD;
}

// A by-value view of the source: a by-reference source is read through its pointer, owning nothing.
HRESULT ViewOf(const VARIANT& src, VARIANT& view) {
  // A plain struct copy: a BSTR or interface in the view still belongs to the source, with no
  // reference added, so the view must never be passed to VariantClear.
  view = src;
  if (!(src.vt & VT_BYREF)) return S_OK;
  if (!src.byref) return E_INVALIDARG;
  VARTYPE base = src.vt & VT_TYPEMASK;
  view.vt = base;
  switch (base) {
    case VT_VARIANT:
      // Only one level of indirection is followed; the inner VARIANT must hold its value directly.
      if (src.pvarVal->vt & VT_BYREF) return DISP_E_BADVARTYPE;
      view = *src.pvarVal;
      return S_OK;
    case VT_I1:
      view.cVal = *src.pcVal;
      return S_OK;
    case VT_UI1:
      view.bVal = *src.pbVal;
      return S_OK;
    case VT_I2:
      view.iVal = *src.piVal;
      return S_OK;
    case VT_UI2:
      view.uiVal = *src.puiVal;
      return S_OK;
    case VT_I4:
      view.lVal = *src.plVal;
      return S_OK;
    case VT_UI4:
      view.ulVal = *src.pulVal;
      return S_OK;
    case VT_INT:
      view.intVal = *src.pintVal;
      return S_OK;
    case VT_UINT:
      view.uintVal = *src.puintVal;
      return S_OK;
    case VT_I8:
      view.llVal = *src.pllVal;
      return S_OK;
    case VT_UI8:
      view.ullVal = *src.pullVal;
      return S_OK;
    case VT_R4:
      view.fltVal = *src.pfltVal;
      return S_OK;
    case VT_R8:
      view.dblVal = *src.pdblVal;
      return S_OK;
    case VT_BOOL:
      view.boolVal = *src.pboolVal;
      return S_OK;
    case VT_ERROR:
      view.scode = *src.pscode;
      return S_OK;
    case VT_BSTR:
      view.bstrVal = *src.pbstrVal;
      return S_OK;
    case VT_UNKNOWN:
      view.punkVal = *src.ppunkVal;
      return S_OK;
    case VT_DISPATCH:
      view.pdispVal = *src.ppdispVal;
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

// Expects out to be initialised, because VariantCopy clears it before copying. The equal-type case
// also serves VT_NULL and VT_ERROR, which have no other conversion to themselves below, and gives
// out its own copy of a string or reference.
HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, VARIANT& out) {
  if (v.vt == vt) return VariantCopy(&out, &v);
  if (IsUnbuilt(v.vt)) return E_NOTIMPL;
  switch (vt) {
    case VT_BSTR:
      return ToText(v, flags, out);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return ToInterface(v, vt, out);
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    default: {
      Number n;
      HRESULT hr = NumberOf(v, vt == VT_BOOL, n);
      return FAILED(hr) ? hr : StoreNumber(n, vt, out);
    }
  }
}

}  // namespace

// Needed before a new VARIANT is used as a destination, since VariantClear acts on whatever vt
// holds. The value itself is left unset.
void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  HRESULT hr = CheckType(pvarg->vt);
  if (FAILED(hr)) return hr;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_UNKNOWN:
      if (pvarg->punkVal) pvarg->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (pvarg->pdispVal) pvarg->pdispVal->Release();
      break;
    case VT_ARRAY | VT_I1:
    case VT_ARRAY | VT_UI1:
      hr = SafeArrayDestroy(pvarg->parray);
      // Returning before vt is reset keeps the array owned by the VARIANT, so the caller can clear
      // it again later.
      if (FAILED(hr)) return hr;
      break;
    default:
      break;
  }
  pvarg->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  // Clearing the destination would otherwise free the very value about to be copied.
  if (pvargDest == pvargSrc) return S_OK;
  HRESULT hr = CheckType(pvargSrc->vt);
  if (FAILED(hr)) return hr;
  // The source type has been checked by now, so an unsupported source leaves the destination as it
  // was. A failure after this point leaves it VT_EMPTY.
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) return hr;
  *pvargDest = *pvargSrc;
  switch (pvargSrc->vt) {
    case VT_BSTR:
      if (pvargSrc->bstrVal) {
        // Copies by byte length, so embedded NULs and an odd number of bytes survive.
        pvargDest->bstrVal =
            SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
        if (!pvargDest->bstrVal) {
          pvargDest->vt = VT_EMPTY;
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_UNKNOWN:
      // The struct copy duplicated the pointer only; each VARIANT will call Release once, so the
      // copy needs a reference of its own.
      if (pvargDest->punkVal) pvargDest->punkVal->AddRef();
      break;
    case VT_DISPATCH:
      if (pvargDest->pdispVal) pvargDest->pdispVal->AddRef();
      break;
    case VT_ARRAY | VT_I1:
    case VT_ARRAY | VT_UI1:
      hr = SafeArrayCopy(pvargSrc->parray, &pvargDest->parray);
      if (FAILED(hr)) {
        // The struct copy put the source's array pointer here; marking the destination empty keeps
        // a later VariantClear from destroying an array it does not own.
        pvargDest->vt = VT_EMPTY;
        return hr;
      }
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  HRESULT hr = CheckType(pvarSrc->vt);
  if (FAILED(hr)) return hr;
  // VT_RECORD is let through so that the next check can answer E_NOTIMPL; a target such as
  // VT_VARIANT stops here with DISP_E_BADVARTYPE.
  if (!IsScalar(vt & VT_TYPEMASK) && (vt & VT_TYPEMASK) != VT_RECORD) return DISP_E_BADVARTYPE;
  // Runs before the flag test, so a target of VT_BYREF | VT_DATE gives E_NOTIMPL while VT_BYREF |
  // VT_I4 gives DISP_E_TYPEMISMATCH.
  if (IsUnbuilt(vt)) return E_NOTIMPL;
  if (vt & kFlags) return DISP_E_TYPEMISMATCH;
  VARIANT view;
  hr = ViewOf(*pvarSrc, view);
  if (FAILED(hr)) return hr;
  // Building the result apart keeps the destination untouched if conversion fails. On success the
  // final assignment hands over ownership, so out is not cleared then.
  VARIANT out;
  VariantInit(&out);
  hr = Convert(view, wFlags, vt, out);
  if (FAILED(hr)) return hr;
  // The result owns copies of everything it holds, so the source may be the destination.
  hr = VariantClear(pvargDest);
  // A destination that cannot be cleared, such as a record held by value, keeps its content, and
  // the finished result is freed so that it does not leak.
  if (FAILED(hr)) {
    VariantClear(&out);
    return hr;
  }
  *pvargDest = out;
  return S_OK;
}
