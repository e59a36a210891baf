/*
 * Checks the conversion of GUIDs to text and back, the generation of new ones, and the task
 * allocator that holds text returned to callers. Text turns a GUID into its braced form, which the
 * tests compare with literals or collect to detect repeats. The parsing table feeds the same text
 * to CLSIDFromString and IIDFromString, because they treat bad input alike but report it with
 * different codes. A last test covers the rules for reallocating and freeing task memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/com/Com.h"

namespace {

// Its fields differ in all parts of the text form, so swapped bytes or misplaced dashes change the
// result.
DEFINE_GUID(kSample, 0x6B29FC40, 0xCA47, 0x1067, 0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA);

std::u16string Text(REFGUID g) {
  OLECHAR buf[39];
  // The text is 36 characters plus two braces, 38 in all, and the terminator makes 39. EXPECT is
  // used because the ASSERT macros return without a value and cannot stand in a function that
  // returns one.
  EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
  return buf;
}

TEST(GuidText, WellKnownIdentifiersHaveTheirWindowsValues) {
  struct Case {
    const char* name;
    GUID guid;
    const char16_t* text;
  } cases[] = {
      {"IUnknown", IID_IUnknown, u"{00000000-0000-0000-C000-000000000046}"},
      {"IClassFactory", IID_IClassFactory, u"{00000001-0000-0000-C000-000000000046}"},
      {"IDispatch", IID_IDispatch, u"{00020400-0000-0000-C000-000000000046}"},
      {"IStream", IID_IStream, u"{0000000C-0000-0000-C000-000000000046}"},
      {"IGlobalInterfaceTable", IID_IGlobalInterfaceTable, u"{00000146-0000-0000-C000-000000000046}"},
      {"StdGlobalInterfaceTable", CLSID_StdGlobalInterfaceTable, u"{00000323-0000-0000-C000-000000000046}"},
      {"sample", kSample, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.guid), c.text) << c.name;
}

// The returned length counts the terminator, so 38 is one short and 39 is the least that works. A
// larger buffer still gives 39.
TEST(GuidText, StringFromGuid2NeedsRoomForTheTerminator) {
  OLECHAR buf[40] = {u'x'};
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0);
  EXPECT_EQ(buf[0], u'x') << "nothing written when the buffer is short";
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
  EXPECT_EQ(StringFromGUID2(kSample, buf, 40), 39);
}

TEST(GuidText, StringFromClsidAllocatesWithTheTaskAllocator) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  // The text was allocated for the caller, who has to free it with CoTaskMemFree.
  CoTaskMemFree(text);
  EXPECT_EQ(StringFromIID(IID_IUnknown, nullptr), E_INVALIDARG);
}

// Success needs the exact braced form, in either case of letters. "dash moved" keeps the length of
// 38 and fails on position alone, and "sign inside" has a character that a general number parser
// might accept. Null text is no error and gives GUID_NULL.
TEST(GuidText, ParsingTable) {
  struct Case {
    const char* name;
    const char16_t* text;
    HRESULT clsidResult;
    HRESULT iidResult;
    // Output expected from both functions. Failing rows expect GUID_NULL, so a caller that ignores
    // the result does not go on with an old value.
    GUID expected;
  } cases[] = {
      {"upper case", u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", S_OK, S_OK, kSample},
      {"lower case", u"{6b29fc40-ca47-1067-b31d-00dd010662da}", S_OK, S_OK, kSample},
      {"null text", nullptr, S_OK, S_OK, GUID_NULL},
      {"no braces", u"6B29FC40-CA47-1067-B31D-00DD010662DA", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"empty", u"", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"short", u"{6B29FC40-CA47-1067-B31D-00DD010662D}", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"trailing text", u"{6B29FC40-CA47-1067-B31D-00DD010662DA}x", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"not hex", u"{6B29FC40-CA47-1067-B31D-00DD010662DG}", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"dash moved", u"{6B29FC4-0CA47-1067-B31D-00DD010662DA}", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"sign inside", u"{+B29FC40-CA47-1067-B31D-00DD010662DA}", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
      {"program id", u"Some.Program.1", CO_E_CLASSSTRING, E_INVALIDARG, GUID_NULL},
  };
  for (const auto& c : cases) {
    CLSID clsid = kSample;
    if (!c.text) clsid = IID_IDispatch;
    EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.clsidResult) << c.name;
    EXPECT_EQ(clsid, c.expected) << c.name;
    // Differs from both values the table expects, kSample and GUID_NULL, so the check below proves
    // that the output was written.
    IID iid = IID_IDispatch;
    EXPECT_EQ(IIDFromString(c.text, &iid), c.iidResult) << c.name;
    EXPECT_EQ(iid, c.expected) << c.name;
  }
  EXPECT_EQ(CLSIDFromString(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", nullptr), E_INVALIDARG);
}

TEST(GuidText, RoundTripThroughText) {
  GUID g;
  ASSERT_EQ(CoCreateGuid(&g), S_OK);
  std::u16string text = Text(g);
  GUID back;
  ASSERT_EQ(CLSIDFromString(text.c_str(), &back), S_OK);
  EXPECT_EQ(back, g);
}

TEST(CoCreateGuid, GivesDistinctVersion4Guids) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    // The version is the top four bits of Data3: a value such as 0x4ABC shifted right by 12 gives
    // 4.
    EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
    // The two top bits of this byte must be 1 and 0, so it lies between 0x80 and 0xBF.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "variant bits";
    seen.insert(Text(g));
  }
  // A set drops repeats, so 64 entries after 64 rounds mean that no two were equal.
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace

namespace {

TEST(TaskMemory, ReallocationRules) {
  void* p = CoTaskMemRealloc(nullptr, 8);
  ASSERT_NE(p, nullptr) << "from null it allocates";
  std::memcpy(p, "12345678", 8);
  // Growing may move the block, so the old pointer must not be used once the call has succeeded.
  p = CoTaskMemRealloc(p, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "12345678", 8), 0) << "contents kept";
  // The null result here means freed, not failed, so p is no longer valid and needs no
  // CoTaskMemFree.
  EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr) << "size 0 frees";
  // Even a block of zero bytes has to be given back to the allocator.
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr) << "a zero-byte block is still a block";
  CoTaskMemFree(empty);
  CoTaskMemFree(nullptr);
}

}  // namespace
