// Device identifiers in their text forms: what Set reads, what Get writes back, which texts fail.
#include "foundation/utils/DeviceIDUtils.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace ZuUtils {
namespace {

// An object with no text read yet and one whose text held nothing usable look alike. Get joins the
// value, a colon and the type text, so an empty value and "!" for the unset type give ":!".
TEST(ZuDeviceIDTest, StartsEmptyAndInvalid) {
  CZuDeviceID id;
  EXPECT_TRUE(id.m_wsValue.empty());
  EXPECT_TRUE(id.m_wsQuotedValue.empty());
  EXPECT_EQ(ZU_IO_TYPE_NOT_SET, id.m_IOType);
  EXPECT_FALSE(id.IsValid());
  EXPECT_EQ(u":!", id.Get());
}

// Taken together the rows fix the parsing: the value ends at the first colon, the type begins
// after the last one, and what lies between is dropped, so "00:1A:7D:DA:71:13:bt" gives "00" and
// BT. A semicolon ends the type but not the value: "ABC123;x:USB;y" keeps "ABC123;x". Type names
// ignore case, while a blank in front of one makes it unknown.
TEST(ZuDeviceIDTest, TextFormsParseAsTheirConnection) {
  struct Case {
    const char16_t* text;
    bool valid;
    const char16_t* value;
    // An opening quotation mark sends the text to this field and leaves the plain value empty.
    // Without a closing mark everything after the opening one is taken, yet the type is still
    // found at the end: "fe80::1:NW" behind a single mark is stored whole and also gives NW.
    const char16_t* quoted;
    ZuIOType type;
    const char16_t* written;  // Get afterwards
  } const cases[] = {
      {u"ABC123:USB", true, u"ABC123", u"", ZU_IO_TYPE_USB, u"ABC123:USB"},
      {u"abc123:usb", true, u"abc123", u"", ZU_IO_TYPE_USB, u"abc123:USB"},
      {u"127.0.0.7:NW", true, u"127.0.0.7", u"", ZU_IO_TYPE_NETWORK, u"127.0.0.7:NW"},
      {u"00:1A:7D:DA:71:13:bt", true, u"00", u"", ZU_IO_TYPE_BLUETOOTH, u"00:BT"},
      {u"anything:*", true, u"anything", u"", ZU_IO_TYPE_ANY, u"anything:*"},
      {u"a:b:NW", true, u"a", u"", ZU_IO_TYPE_NETWORK, u"a:NW"},
      {u"127.0.0.7:NW;extra", true, u"127.0.0.7", u"", ZU_IO_TYPE_NETWORK, u"127.0.0.7:NW"},
      {u"127.0.0.7:NW;", true, u"127.0.0.7", u"", ZU_IO_TYPE_NETWORK, u"127.0.0.7:NW"},
      // Printer ports: only an upper-case USB port of six characters is USB.
      {u"USB001:PRINTERPORT", true, u"USB001", u"", ZU_IO_TYPE_USB, u"USB001:USB"},
      {u"USB001:printerport", true, u"USB001", u"", ZU_IO_TYPE_USB, u"USB001:USB"},
      {u"usb001:PRINTERPORT", true, u"usb001", u"", ZU_IO_TYPE_NETWORK, u"usb001:NW"},
      {u"USB0012:PRINTERPORT", true, u"USB0012", u"", ZU_IO_TYPE_NETWORK, u"USB0012:NW"},
      {u"IP_127.0.0.7:PRINTERPORT", true, u"IP_127.0.0.7", u"", ZU_IO_TYPE_NETWORK, u"IP_127.0.0.7:NW"},
      {u"WSD-4f1c:PRINTERPORT;x", true, u"WSD-4f1c", u"", ZU_IO_TYPE_NETWORK, u"WSD-4f1c:NW"},
      // Quoted values: the part in quotation marks, which Get does not write.
      {u"\"fe80::1\":NW", true, u"", u"fe80::1", ZU_IO_TYPE_NETWORK, u":NW"},
      {u"\"[::1]:8080\":nw;extra", true, u"", u"[::1]:8080", ZU_IO_TYPE_NETWORK, u":NW"},
      {u"\"fe80::1:NW", true, u"", u"fe80::1:NW", ZU_IO_TYPE_NETWORK, u":NW"},
      {u"\"fe80::1\":PRINTERPORT", true, u"", u"fe80::1", ZU_IO_TYPE_NETWORK, u":NW"},
      {u"\"\":USB", false, u"", u"", ZU_IO_TYPE_USB, u":USB"},
      {u"\"", false, u"", u"", ZU_IO_TYPE_NOT_SET, u":!"},
      {u"\"fe80\"", false, u"", u"fe80", ZU_IO_TYPE_NOT_SET, u":!"},
      // Failures.
      {u"", false, u"", u"", ZU_IO_TYPE_NOT_SET, u":!"},
      {u"ABC123", false, u"", u"", ZU_IO_TYPE_NOT_SET, u":!"},
      {u"ABC123:", false, u"ABC123", u"", ZU_IO_TYPE_NOT_SET, u"ABC123:!"},
      {u"ABC123:SERIAL", false, u"ABC123", u"", ZU_IO_TYPE_NOT_SET, u"ABC123:!"},
      {u"ABC123:USB2", false, u"ABC123", u"", ZU_IO_TYPE_NOT_SET, u"ABC123:!"},
      {u"ABC123: USB", false, u"ABC123", u"", ZU_IO_TYPE_NOT_SET, u"ABC123:!"},
      {u":USB", false, u"", u"", ZU_IO_TYPE_USB, u":USB"},
      {u"ABC123;x:USB;y", true, u"ABC123;x", u"", ZU_IO_TYPE_USB, u"ABC123;x:USB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zu::ToUtf8(c.text));
    CZuDeviceID id;
    // Validity needs a known type together with a value, plain or quoted. A failing Set still
    // keeps what it could read: "ABC123:SERIAL" returns false but leaves "ABC123", and ":USB"
    // leaves the USB type.
    EXPECT_EQ(c.valid, id.Set(c.text));
    EXPECT_EQ(c.valid, id.IsValid());
    EXPECT_EQ(c.value, id.m_wsValue);
    EXPECT_EQ(c.quoted, id.m_wsQuotedValue);
    EXPECT_EQ(c.type, id.m_IOType);
    EXPECT_EQ(c.written, id.Get());
  }
}

// Type numbers match as a whole and not as bits: 3 gives "!" although 1 and 2 both have a text.
TEST(ZuDeviceIDTest, TypeTextsOfEveryNumber) {
  struct Case {
    DWORD type;
    const char16_t* text;
  } const cases[] = {{0, u"!"}, {1, u"USB"}, {2, u"NW"}, {3, u"!"},         {4, u"BT"},
                     {5, u"!"}, {7, u"*"},   {8, u"!"},  {0xFFFFFFFF, u"!"}};
  for (const Case& c : cases) {
    CZuDeviceID id;
    // Assigning the field directly bypasses Set, so the lookup has to answer for numbers that no
    // text would produce.
    id.m_IOType = static_cast<ZuIOType>(c.type);
    EXPECT_EQ(c.text, id.GetIOTypeString()) << "type " << c.type;
  }
}

// Each Set describes its own text only: nothing of an earlier identifier survives it.
TEST(ZuDeviceIDTest, SetReplacesEveryField) {
  CZuDeviceID id;
  ASSERT_TRUE(id.Set(u"\"fe80::1\":NW"));
  ASSERT_TRUE(id.Set(u"ABC123:USB"));
  EXPECT_TRUE(id.m_wsQuotedValue.empty()) << zu::ToUtf8(id.m_wsQuotedValue);

  ASSERT_TRUE(id.Set(u"\"fe80::1\":NW"));
  EXPECT_FALSE(id.Set(u":USB")) << "an old quoted value must not make an empty value valid";

  ASSERT_TRUE(id.Set(u"ABC123:USB"));
  // With no colon in "broken" neither a value nor a type is found; this way out of Set must still
  // have emptied the fields filled by "ABC123:USB".
  EXPECT_FALSE(id.Set(u"broken"));
  EXPECT_TRUE(id.m_wsValue.empty());
  EXPECT_EQ(ZU_IO_TYPE_NOT_SET, id.m_IOType);
  EXPECT_EQ(u":!", id.Get());
}

// Fields are compared instead of texts, because "USB001:PRINTERPORT" is written back as
// "USB001:USB". Quoted identifiers have no entry here: Get omits their value, so the second object
// would receive an empty one.
TEST(ZuDeviceIDTest, TextWrittenByGetReadsBack) {
  for (const char16_t* text : {u"ABC123:USB", u"127.0.0.7:NW", u"X:BT", u"Y:*", u"USB001:PRINTERPORT"}) {
    CZuDeviceID first;
    ASSERT_TRUE(first.Set(text));
    CZuDeviceID second;
    EXPECT_TRUE(second.Set(first.Get())) << zu::ToUtf8(text);
    EXPECT_EQ(first.m_wsValue, second.m_wsValue);
    EXPECT_EQ(first.m_IOType, second.m_IOType);
  }
}

}  // namespace
}  // namespace ZuUtils
