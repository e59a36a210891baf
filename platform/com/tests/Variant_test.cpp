/*
 * Tests how VARIANT values are initialized, cleared, copied and converted. Small builders make the
 * source values, and the tests then check both the result code and what the destination holds
 * afterwards. Ownership runs through all of it: a VARIANT owns its BSTR or interface reference, a
 * by-reference one owns nothing, and a refused call must leave the destination as it was.
 * TestObject makes reference counts and destruction visible, and a table of ChangeCase rows covers
 * the conversions between types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/Com.h"
#include "platform/com/tests/TestObject.h"

namespace {

// Sets only the type. The caller fills in the matching value member before anything reads it.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I4(LONG x) {
  VARIANT v = Make(VT_I4);
  v.lVal = x;
  return v;
}
VARIANT R8(double x) {
  VARIANT v = Make(VT_R8);
  v.dblVal = x;
  return v;
}
// VARIANT_TRUE is -1, not 1, which is why the conversion table expects "-1" and -1 for true.
VARIANT Bool(bool x) {
  VARIANT v = Make(VT_BOOL);
  v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// The VARIANT owns the new string, so each result has to end in VariantClear or be handed to code
// that clears it.
VARIANT Text(const char16_t* s) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(s);
  return v;
}
VARIANT UI8(ULONGLONG x) {
  VARIANT v = Make(VT_UI8);
  v.ullVal = x;
  return v;
}

TEST(Variant, InitAndClearOfPlainValues) {
  VARIANT v;
  v.vt = VT_BSTR;  // garbage before VariantInit
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v = I4(5);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CopyDuplicatesTheStringAndClearFreesIt) {
  VARIANT src = Text(u"+4930123456");
  VARIANT dst = Make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.vt, VT_BSTR);
  EXPECT_NE(dst.bstrVal, src.bstrVal) << "a new BSTR";
  EXPECT_EQ(std::u16string(dst.bstrVal), u"+4930123456");
  EXPECT_EQ(SysStringByteLen(dst.bstrVal), SysStringByteLen(src.bstrVal));
  // The source is cleared before the copy is read again; a shared string would be gone by then.
  EXPECT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(std::u16string(dst.bstrVal), u"+4930123456") << "the copy outlives the source";
  EXPECT_EQ(VariantClear(&dst), S_OK);
}

TEST(Variant, CopyAndClearCountInterfaceReferences) {
  bool destroyed = false;
  auto* object = new TestObject(3, &destroyed);
  VARIANT a = Make(VT_UNKNOWN);
  a.punkVal = static_cast<ITestValue*>(object);  // the VARIANT takes the creation reference
  VARIANT b = Make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(object->Refs(), 2u);
  // One reference is added for the new copy and one dropped for the old, so the count stays at 2.
  ASSERT_EQ(VariantCopy(&b, &a), S_OK) << "copying over releases what the destination held";
  EXPECT_EQ(object->Refs(), 2u);
  EXPECT_EQ(VariantCopy(&a, &a), S_OK);
  EXPECT_EQ(object->Refs(), 2u) << "copy onto itself is a no-op";
  // Takes the count from 2 to 1, so the object lives on; clearing b drops the last reference and
  // sets the flag.
  VariantClear(&a);
  EXPECT_FALSE(destroyed);
  VariantClear(&b);
  EXPECT_TRUE(destroyed);
}

TEST(Variant, NullInterfaceCopiesAsNull) {
  VARIANT a = Make(VT_UNKNOWN);
  a.punkVal = nullptr;
  // Starts with an integer, so the test also shows that the copy replaces the old type.
  VARIANT b = I4(1);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(b.vt, VT_UNKNOWN);
  EXPECT_EQ(b.punkVal, nullptr);
  EXPECT_EQ(VariantClear(&b), S_OK);
}

TEST(Variant, ByReferenceOwnsNothing) {
  BSTR text = SysAllocString(u"owned elsewhere");
  VARIANT ref = Make(VT_BSTR | VT_BYREF);
  // Points at the local BSTR variable, not at the characters. The clears below must leave that
  // string alone, since it is freed here at the end.
  ref.pbstrVal = &text;
  VARIANT copy = Make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  EXPECT_EQ(copy.pbstrVal, &text) << "shallow";
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(std::u16string(text), u"owned elsewhere");
  SysFreeString(text);
}

TEST(Variant, UnsupportedTypesAreRefusedUntouched) {
  struct Case {
    const char* name;
    VARTYPE vt;
  } cases[] = {
      {"invalid type number", 0x7F},
      {"vector", VT_VECTOR | VT_I4},
      {"array by value", VT_ARRAY | VT_I4},
      {"variant by value", VT_VARIANT},
      {"empty by reference", VT_EMPTY | VT_BYREF},
  };
  for (const auto& c : cases) {
    // The value member is unset, so the refusal has to come from the type alone.
    VARIANT v = Make(c.vt);
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << c.name;
    EXPECT_EQ(v.vt, c.vt) << c.name;
    // Holds a string, so that a copy which cleared its destination before checking the source
    // would be noticed.
    VARIANT dst = Text(u"keep");
    EXPECT_EQ(VariantCopy(&dst, &v), DISP_E_BADVARTYPE) << c.name;
    EXPECT_EQ(std::u16string(dst.bstrVal), u"keep") << c.name << ": destination untouched";
    VariantClear(&dst);
  }
}

// The path on which wrapping an interface into a caller's VARIANT fails: a destination that cannot be cleared.
TEST(Variant, CopyFailsWhenTheDestinationCannotBeCleared) {
  // The source is valid, a null interface, so the failure can come only from the destination's
  // type.
  VARIANT src = Make(VT_UNKNOWN);
  src.punkVal = nullptr;
  VARIANT dst = Make(0x7F);
  EXPECT_EQ(VariantCopy(&dst, &src), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(nullptr, &src), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(&src, nullptr), E_INVALIDARG);
}

// One conversion and its expected outcome. Only the member that fits the target type is compared,
// and only when the conversion succeeds.
struct ChangeCase {
  const char* name;
  // May own a BSTR; the test loop clears it after use.
  VARIANT src;
  VARTYPE to;
  USHORT flags;
  HRESULT expected;
  LONGLONG integer;      // compared for integer and bool targets
  double real;           // for VT_R4 / VT_R8
  const char16_t* text;  // for VT_BSTR
};

// Widens whichever integer member the type selects, so that one column can hold the expected value
// for all of them.
LONGLONG IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1:
      return v.cVal;
    case VT_UI1:
      return v.bVal;
    case VT_I2:
      return v.iVal;
    case VT_UI2:
      return v.uiVal;
    case VT_I4:
      return v.lVal;
    case VT_UI4:
      return v.ulVal;
    case VT_INT:
      return v.intVal;
    case VT_UINT:
      return v.uintVal;
    case VT_I8:
      return v.llVal;
    case VT_UI8:
      // Values above the largest LONGLONG turn negative here: 18446744073709551615 becomes -1.
      return static_cast<LONGLONG>(v.ullVal);
    case VT_BOOL:
      return v.boolVal;
    default:
      // A value no row expects, so a result of another type fails the comparison.
      return 0x7777;
  }
}

TEST(Variant, ChangeTypeTable) {
  // Fractions round half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. By the same rule
  // 2147483647.5 becomes 2147483648, one more than an I4 holds, and overflows. Out-of-range values
  // are refused, not wrapped, so -1 does not become a large UI4. Empty converts to 0 or an empty
  // string, while null converts to neither.
  ChangeCase cases[] = {
      {"I4 to BSTR", I4(-42), VT_BSTR, 0, S_OK, 0, 0, u"-42"},
      {"UI8 max to BSTR", UI8(18446744073709551615ull), VT_BSTR, 0, S_OK, 0, 0, u"18446744073709551615"},
      {"R8 to BSTR", R8(2.5), VT_BSTR, 0, S_OK, 0, 0, u"2.5"},
      {"bool true to BSTR", Bool(true), VT_BSTR, 0, S_OK, 0, 0, u"-1"},
      {"bool true to BSTR alpha", Bool(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, 0, 0, u"True"},
      {"bool false to BSTR alpha", Bool(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, 0, 0, u"False"},
      {"empty to BSTR", Make(VT_EMPTY), VT_BSTR, 0, S_OK, 0, 0, u""},
      {"empty to I4", Make(VT_EMPTY), VT_I4, 0, S_OK, 0, 0, nullptr},
      {"BSTR to I4", Text(u" 1234 "), VT_I4, 0, S_OK, 1234, 0, nullptr},
      {"BSTR negative to I2", Text(u"-32768"), VT_I2, 0, S_OK, -32768, 0, nullptr},
      {"BSTR too big for I2", Text(u"32768"), VT_I2, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"BSTR fraction rounds half to even", Text(u"2.5"), VT_I4, 0, S_OK, 2, 0, nullptr},
      {"BSTR fraction rounds up", Text(u"3.5"), VT_I4, 0, S_OK, 4, 0, nullptr},
      {"BSTR not a number", Text(u"12ab"), VT_I4, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"BSTR empty", Text(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"BSTR beyond ASCII", Text(u"１２"), VT_I4, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"BSTR to R8", Text(u"1e3"), VT_R8, 0, S_OK, 0, 1000.0, nullptr},
      {"BSTR True to BOOL", Text(u"true"), VT_BOOL, 0, S_OK, VARIANT_TRUE, 0, nullptr},
      {"BSTR 0 to BOOL", Text(u"0"), VT_BOOL, 0, S_OK, VARIANT_FALSE, 0, nullptr},
      {"BSTR True to I4 is no number", Text(u"True"), VT_I4, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"I4 to UI4 negative", I4(-1), VT_UI4, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"I4 to UI1 in range", I4(255), VT_UI1, 0, S_OK, 255, 0, nullptr},
      {"I4 to UI1 over", I4(256), VT_UI1, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"I4 to I8", I4(-7), VT_I8, 0, S_OK, -7, 0, nullptr},
      {"UI8 max to I8", UI8(18446744073709551615ull), VT_I8, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"R8 to I4 rounds half to even", R8(-2.5), VT_I4, 0, S_OK, -2, 0, nullptr},
      {"R8 beyond I4", R8(2147483647.5), VT_I4, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"R8 NaN to I4", R8(std::nan("")), VT_I4, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"R8 beyond R4", R8(1e300), VT_R4, 0, DISP_E_OVERFLOW, 0, 0, nullptr},
      {"I4 to BOOL", I4(9), VT_BOOL, 0, S_OK, VARIANT_TRUE, 0, nullptr},
      {"BOOL to I4", Bool(true), VT_I4, 0, S_OK, -1, 0, nullptr},
      {"I4 to R8", I4(3), VT_R8, 0, S_OK, 0, 3.0, nullptr},
      {"null to I4", Make(VT_NULL), VT_I4, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"null to BSTR", Make(VT_NULL), VT_BSTR, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"I4 to null", I4(1), VT_NULL, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"I4 to ERROR", I4(1), VT_ERROR, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
      {"I4 to DATE not built", I4(1), VT_DATE, 0, E_NOTIMPL, 0, 0, nullptr},
      {"to a bad type", I4(1), 0x7F, 0, DISP_E_BADVARTYPE, 0, 0, nullptr},
      {"to a by-reference type", I4(1), VT_I4 | VT_BYREF, 0, DISP_E_TYPEMISMATCH, 0, 0, nullptr},
  };
  // Not const, because each row's source is cleared at the end of its turn.
  for (auto& c : cases) {
    // Starts as a string, so a success has to replace it and a failure has to leave its type
    // alone.
    VARIANT dst = Text(u"before");
    HRESULT hr = VariantChangeType(&dst, &c.src, c.flags, c.to);
    EXPECT_EQ(hr, c.expected) << c.name;
    if (FAILED(hr)) {
      EXPECT_EQ(dst.vt, VT_BSTR) << c.name << ": destination untouched";
    } else {
      EXPECT_EQ(dst.vt, c.to) << c.name;
      // The single VT_R4 row expects an overflow, so only VT_R8 needs a floating-point comparison.
      if (c.to == VT_BSTR)
        EXPECT_EQ(std::u16string(dst.bstrVal), c.text) << c.name;
      else if (c.to == VT_R8)
        EXPECT_DOUBLE_EQ(dst.dblVal, c.real) << c.name;
      else
        EXPECT_EQ(IntegerOf(dst), c.integer) << c.name;
    }
    VariantClear(&dst);
    VariantClear(&c.src);
  }
}

TEST(Variant, ChangeTypeInPlaceAndByReference) {
  VARIANT v = Text(u"17");
  // Source and destination are the same VARIANT, so the number must be read from the string before
  // the string is freed.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 17);

  LONG number = 99;
  VARIANT ref = Make(VT_I4 | VT_BYREF);
  ref.plVal = &number;
  VARIANT out = Make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(out.bstrVal), u"99");
  VariantClear(&out);
  // The target equals the source's base type, yet the result must hold 99 itself and not a pointer
  // to number.
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK) << "same base type: dereferenced";
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 99);

  VARIANT broken = Make(VT_I4 | VT_BYREF);
  // The type is valid but there is nothing to read through the pointer, so the call fails with
  // E_INVALIDARG and not with a type error.
  broken.plVal = nullptr;
  EXPECT_EQ(VariantChangeType(&out, &broken, 0, VT_I4), E_INVALIDARG);
}

TEST(Variant, ChangeTypeBetweenInterfacesQueries) {
  auto* object = new TestObject(1);
  VARIANT v = Make(VT_UNKNOWN);
  v.punkVal = static_cast<ITestValue*>(object);
  VARIANT out = Make(VT_EMPTY);
  // Going from VT_UNKNOWN to VT_DISPATCH means querying for IDispatch, which TestObject does not
  // list among its answers.
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_DISPATCH), E_NOINTERFACE) << "the object has no IDispatch";
  EXPECT_EQ(out.vt, VT_EMPTY);
  EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(object->Refs(), 1u) << "failures leave no reference behind";
  // Drops the creation reference, the only one left, and so destroys the object.
  VariantClear(&v);
}

}  // namespace
