// Printer data through GetPrinterDataExW and SetPrinterDataExW: the answers a two-call reader of a text value
// relies on (sizes, types, terminators, missing values, access), and where the data lives.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/registry/Registry.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Stores values of several types and lengths for one printer and checks what the two-call read
// returns: first size and type, then the bytes exactly as stored. The fixture writes through an
// administering handle, while the tests read through handles opened with default rights. Text is
// built here with or without its terminating zero, because a stored value may lack one and the
// reader must be able to tell from the size. The last test goes to the registry directly to show
// that the spooler and the registry share the same data.
std::vector<BYTE> Utf16(const std::u16string& s, bool terminator) {
  const BYTE* p = reinterpret_cast<const BYTE*>(s.c_str());
  return std::vector<BYTE>(p, p + (s.size() + (terminator ? 1 : 0)) * 2);
}

class PrinterData : public ::testing::Test {
 protected:
  // The printer must exist before Put can open it. "Tonerra" is stored in 16 bytes with its zero
  // and in 14 without, and the list is one string "a", its zero and the zero that ends the list: 6
  // bytes.
  void SetUp() override {
    AddPrinterNamed(u"Fax");
    Put(u"WithZero", REG_SZ, Utf16(u"Tonerra", true));
    Put(u"WithoutZero", REG_SZ, Utf16(u"Tonerra", false));
    Put(u"EmptyWithZero", REG_SZ, Utf16(u"", true));
    Put(u"EmptyNoBytes", REG_SZ, {});
    Put(u"Number", REG_DWORD, {1, 0, 0, 0});
    Put(u"List", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0});
  }
  // Opens the printer with the right to administer, since a write through a handle without it is
  // refused. The data is copied because SetPrinterDataExW takes a writable buffer.
  static void Put(const std::u16string& value, DWORD type, const std::vector<BYTE>& data) {
    Printer admin(u"Fax", PRINTER_ACCESS_ADMINISTER);
    std::vector<BYTE> copy = data;
    ASSERT_EQ(SetPrinterDataExW(admin.get(), u"PrinterDriverData", value.c_str(), type, copy.data(),
                                static_cast<DWORD>(copy.size())),
              ERROR_SUCCESS);
  }
};

TEST_F(PrinterData, TheSizeQueryTellsTypeAndSizeAndTheReadGivesTheBytes) {
  // A size query on stored bytes answers ERROR_MORE_DATA, while a value of no bytes succeeds at
  // once. Where 0xdead is expected, the call must leave type and needed as they were.
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;
    DWORD sizeAnswer;
    DWORD type;
    DWORD needed;
  } cases[] = {
      {"text with its zero", u"PrinterDriverData", u"WithZero", ERROR_MORE_DATA, REG_SZ, 16},
      {"text without its zero", u"PrinterDriverData", u"WithoutZero", ERROR_MORE_DATA, REG_SZ, 14},
      {"empty text with its zero", u"PrinterDriverData", u"EmptyWithZero", ERROR_MORE_DATA, REG_SZ, 2},
      {"no bytes at all fit any buffer", u"PrinterDriverData", u"EmptyNoBytes", ERROR_SUCCESS, REG_SZ, 0},
      {"number", u"PrinterDriverData", u"Number", ERROR_MORE_DATA, REG_DWORD, 4},
      {"list", u"PrinterDriverData", u"List", ERROR_MORE_DATA, REG_MULTI_SZ, 6},
      {"missing value", u"PrinterDriverData", u"Nope", ERROR_FILE_NOT_FOUND, 0xdead, 0xdead},
      {"missing key", u"PnPData", u"DeviceInstanceId", ERROR_FILE_NOT_FOUND, 0xdead, 0xdead},
      {"empty key", u"", u"WithZero", ERROR_INVALID_PARAMETER, 0xdead, 0xdead},
  };
  Printer p(u"Fax");  // no defaults, as the utilities open it
  for (const auto& c : cases) {
    DWORD type = 0xdead, needed = 0xdead;
    EXPECT_EQ(GetPrinterDataExW(p.get(), c.key, c.value, &type, nullptr, 0, &needed), c.sizeAnswer) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(needed, c.needed) << c.what;
    // Only rows with bytes to fetch go on to the second call; the empty value and the errors are
    // complete after the first.
    if (c.sizeAnswer != ERROR_MORE_DATA) continue;
    // Four spare bytes of 0xee lie behind the value, but the call is told only of needed bytes. A
    // terminator added to text stored without one would overwrite buf[needed].
    std::vector<BYTE> buf(needed + 4, 0xee);
    ASSERT_EQ(GetPrinterDataExW(p.get(), c.key, c.value, &type, buf.data(), needed, &needed), ERROR_SUCCESS)
        << c.what;
    EXPECT_EQ(buf[needed], 0xee) << c.what << ": nothing written beyond the value";
  }
  std::vector<BYTE> buf(14);
  DWORD needed = 0;
  // The type pointer may be null. A buffer of exactly 14 bytes is enough, and no terminator is
  // added, so a reader must end the text itself.
  ASSERT_EQ(GetPrinterDataExW(p.get(), u"PrinterDriverData", u"WithoutZero", nullptr, buf.data(), 14, &needed), 0u);
  EXPECT_EQ(buf, Utf16(u"Tonerra", false)) << "kept exactly as stored";
}

TEST_F(PrinterData, AShortBufferIsLeftAlone) {
  Printer p(u"Fax");
  BYTE buf[4] = {1, 2, 3, 4};
  DWORD type = 0, needed = 0;
  // Four bytes are offered for a value of 16. The call reports the full size and does not copy the
  // part that would fit.
  EXPECT_EQ(GetPrinterDataExW(p.get(), u"PrinterDriverData", u"WithZero", &type, buf, sizeof buf, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(needed, 16u);
  EXPECT_EQ(buf[0], 1);
}

TEST_F(PrinterData, AccessAndMissingPrinters) {
  Printer use(u"Fax");
  std::vector<BYTE> v = Utf16(u"x", true);
  // The size of 4 is "x" and its zero in UTF-16, so the arguments are valid and only the missing
  // right can refuse the write.
  EXPECT_EQ(SetPrinterDataExW(use.get(), u"PrinterDriverData", u"New", REG_SZ, v.data(), 4), ERROR_ACCESS_DENIED)
      << "changing data needs the right to administer";
  DWORD type = 0, needed = 0;
  // The refused write must not have left a value behind.
  EXPECT_EQ(GetPrinterDataExW(use.get(), u"PrinterDriverData", u"New", &type, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);

  // The restriction blocks reading data, not opening, so the refusal shows up only at
  // GetPrinterDataExW.
  ASSERT_EQ(SetRestriction(u"Fax", Restriction::Data), ERROR_SUCCESS);
  Printer restricted(u"Fax");
  ASSERT_NE(restricted.get(), nullptr) << "a restricted printer still opens for use";
  EXPECT_EQ(GetPrinterDataExW(restricted.get(), u"PrinterDriverData", u"WithZero", &type, nullptr, 0, &needed),
            ERROR_ACCESS_DENIED);

  EXPECT_EQ(GetPrinterDataExW(nullptr, u"PrinterDriverData", u"WithZero", &type, nullptr, 0, &needed),
            ERROR_INVALID_HANDLE);
  HANDLE server = nullptr;
  // A null name opens the print server itself. The handle is valid, yet it has no printer whose
  // data could be read.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  EXPECT_EQ(GetPrinterDataExW(server, u"PrinterDriverData", u"WithZero", &type, nullptr, 0, &needed),
            ERROR_INVALID_HANDLE);
  ClosePrinter(server);
}

TEST_F(PrinterData, DataLivesInTheRegistryWhereWindowsKeepsIt) {
  // Here cb is a size in bytes: it goes in as the room in buf and comes back as the size of the
  // value.
  DWORD type = 0, cb = 64;
  BYTE buf[64];
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Fax\\PrinterDriverData",
                         u"WithZero", RRF_RT_ANY, &type, buf, &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"Tonerra");
  // Data written behind the spooler's back (as an installer would) is read through it.
  HKEY k = nullptr;
  // The PnPData key is created directly in the registry, as no spooler call in this test has made
  // it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Fax\\PnPData", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The identifier has 16 characters, so with its zero the value is 34 bytes, the size the spooler
  // must report below.
  std::vector<BYTE> id = Utf16(u"USBPRINT\\CORVO\\1", true);
  ASSERT_EQ(RegSetValueExW(k, u"DeviceInstanceId", 0, REG_SZ, id.data(), static_cast<DWORD>(id.size())), 0);
  RegCloseKey(k);
  // The printer was added as "Fax"; opening it as "FAX" must still lead to the key written above.
  Printer p(u"FAX");
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataExW(p.get(), u"PnPData", u"DeviceInstanceId", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, id.size());
}

}  // namespace
