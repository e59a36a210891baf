// DocumentPropertiesW with the driver's default DEVMODE and the private-part hook; drivers and their directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/base/Root.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Checks how a DEVMODE is put together from the driver's default, the hook's private bytes and the
// caller's input, and how drivers are registered, listed and deleted. Properties does the usual
// pair of calls, first for the size and then for the data, and the DEVMODE tests compare its
// results with different inputs. The driver tests follow the same pattern with needed sizes and
// byte buffers. A driver can be deleted only once no printer uses it, so the order of the steps in
// that test matters.
constexpr DWORD kSentinel = 0xdeadbeef;

// Mode 0 asks only for the size; the second call fills a buffer of that size, private part
// included, and merges `in` when there is one. Success of the second call is 1, not a size.
std::vector<BYTE> Properties(HANDLE h, DEVMODEW* in) {
  LONG size = DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0);
  EXPECT_GT(size, 0);
  // A failed size query is negative and would turn into an enormous length; it becomes an empty
  // vector instead.
  std::vector<BYTE> out(size > 0 ? size : 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), in,
                                DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0)),
            1);
  return out;
}

TEST(DevMode, DocumentPropertiesGivesTheDefaultAndMergesValidFields) {
  AddPrinterNamed(u"Fax");
  Printer p(u"Fax");
  std::vector<BYTE> dm = Properties(p.get(), nullptr);
  // Exactly the public structure: with no hook set there is no private part.
  ASSERT_EQ(dm.size(), sizeof(DEVMODEW));
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  EXPECT_EQ(d->dmSpecVersion, DM_SPECVERSION);
  EXPECT_EQ(d->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(d->dmCopies, 1);
  EXPECT_EQ(d->dmColor, DMCOLOR_MONOCHROME);

  // Starts as a copy of the default, so differences in the result come from the fields set below.
  DEVMODEW in = *d;
  in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COLOR | DM_COPIES;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPaperSize = DMPAPER_A4;
  in.dmColor = 7;    // not a colour choice: ignored
  in.dmCopies = 3;
  in.dmDuplex = DMDUP_VERTICAL;  // not named in dmFields: ignored
  std::vector<BYTE> merged = Properties(p.get(), &in);
  auto* m = reinterpret_cast<DEVMODEW*>(merged.data());
  EXPECT_EQ(m->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(m->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(m->dmCopies, 3);
  // The colour is named in dmFields, but 7 is no valid value, so the default stays while the other
  // named fields are still merged.
  EXPECT_EQ(m->dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(m->dmDuplex, DMDUP_SIMPLEX);

  struct Case {
    const char* what;
    HANDLE printer;
    const char16_t* name;
    // Becomes dmSize of the input; 0 means that no input is passed at all.
    WORD inSize;
    DWORD mode;
    DWORD error;
  } cases[] = {
      {"input too large", p.get(), nullptr, 4000, DM_IN_BUFFER | DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
      {"input too small", p.get(), nullptr, 8, DM_IN_BUFFER | DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
      {"output missing", p.get(), nullptr, 0, DM_OUT_BUFFER, ERROR_INVALID_PARAMETER},
      {"no printer", nullptr, nullptr, 0, 0, ERROR_INVALID_PRINTER_NAME},
      {"unknown name", nullptr, u"Nope", 0, 0, ERROR_INVALID_PRINTER_NAME},
      {"bogus handle", reinterpret_cast<HANDLE>(0x40), nullptr, 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    // A fresh copy with only its size wrong: 4000 claims more than the structure holds, and 8 ends
    // inside the device name.
    DEVMODEW bad = *d;
    bad.dmSize = c.inSize;
    std::u16string name = c.name ? c.name : u"";
    SetLastError(kSentinel);
    // Failure is negative here, not 0. The printer is looked up even for a bare size query, which
    // is why the last three cases fail with mode 0.
    EXPECT_LT(DocumentPropertiesW(nullptr, c.printer, c.name ? name.data() : nullptr, nullptr,
                                  c.inSize ? &bad : nullptr, c.mode),
              0)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Lower case on purpose: the printer was added as Fax, and names are matched without regard to
  // case.
  WCHAR fax[] = u"fax";
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, fax, nullptr, nullptr, 0), LONG{sizeof(DEVMODEW)})
      << "by name, without a handle";
}

TEST(DevMode, ThePrivatePartComesFromTheHook) {
  AddPrinterNamed(u"Fax");
  // Answers for one driver name only; an empty vector means no private part.
  SetPrivateDevModeHook([](std::u16string_view, std::u16string_view driver) {
    return driver == u"Dovecast Fax" ? std::vector<BYTE>{1, 2, 3, 4, 5, 6} : std::vector<BYTE>{};
  });
  Printer p(u"Fax");
  std::vector<BYTE> dm = Properties(p.get(), nullptr);
  ASSERT_EQ(dm.size(), sizeof(DEVMODEW) + 6) << "the printer was added before the hook: it gets the part now";
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  EXPECT_EQ(d->dmDriverExtra, 6);
  EXPECT_EQ(dm[sizeof(DEVMODEW)], 1);
  // A caller's private part of the right size is kept; one of another size is not.
  std::vector<BYTE> in = dm;
  // The hook's first byte is 1, so a 9 in the result can only have come from the caller.
  in[sizeof(DEVMODEW)] = 9;
  std::vector<BYTE> kept = Properties(p.get(), reinterpret_cast<DEVMODEW*>(in.data()));
  EXPECT_EQ(kept[sizeof(DEVMODEW)], 9);
  std::vector<BYTE> shorter(in.begin(), in.end() - 2);
  // Six bytes less two leaves 4, and dmDriverExtra says so: the input is consistent in itself and
  // differs only from the size the driver expects.
  reinterpret_cast<DEVMODEW*>(shorter.data())->dmDriverExtra = 4;
  std::vector<BYTE> ignored = Properties(p.get(), reinterpret_cast<DEVMODEW*>(shorter.data()));
  // Back to the hook's 1, not the caller's 9: a part of the wrong size is dropped whole, and the
  // call still succeeds.
  EXPECT_EQ(ignored[sizeof(DEVMODEW)], 1);
  // Taken out again, since a hook left in place could add six bytes to the DEVMODE of a later
  // test.
  SetPrivateDevModeHook(nullptr);
}

TEST(Drivers, AddGetEnumerateAndDelete) {
  std::u16string name = u"Dovecast Fax", path = u"C:\\drv\\unidrv.dll", hwid = u"USBPRINT\\CorvoFax&1";
  // A list of strings, each ended by a null, with the string's own terminator as the closing
  // second null. It is joined piece by piece because a single literal would be cut at its first
  // null.
  std::u16string deps = std::u16string(u"a.dll") + u'\0' + u"b.ini" + u'\0';
  DRIVER_INFO_6W info{};
  info.cVersion = 3;
  info.pName = name.data();
  info.pDriverPath = path.data();
  info.pDependentFiles = deps.data();
  info.pszHardwareID = hwid.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 6, reinterpret_cast<BYTE*>(&info)));
  AddPrinterNamed(u"Fax");
  Printer p(u"Fax");
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(p.get(), nullptr, 6, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  // The size goes in by value and the result comes back through the pointer, so one variable
  // serves for both.
  ASSERT_TRUE(GetPrinterDriverW(p.get(), nullptr, 6, buf.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_6W*>(buf.data());
  EXPECT_EQ(std::u16string(d->pName), name);
  EXPECT_EQ(std::u16string(d->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(d->pszHardwareID), hwid);
  // Compared over all 12 characters, inner nulls included; without the length the string would end
  // after a.dll.
  EXPECT_EQ(std::u16string(d->pDependentFiles, deps.size()), deps);

  DWORD count = 0;
  Enumerate(count, [](BYTE* b, DWORD cb, DWORD* n, DWORD* r) { return EnumPrinterDriversW(nullptr, nullptr, 6, b, cb, n, r); });
  EXPECT_EQ(count, 1u);
  WCHAR x86[] = u"Windows NT x86", mars[] = u"Mars";
  // A known environment without drivers gives an empty list, while the unknown one below is an
  // error.
  Enumerate(count, [&](BYTE* b, DWORD cb, DWORD* n, DWORD* r) { return EnumPrinterDriversW(nullptr, x86, 1, b, cb, n, r); });
  EXPECT_EQ(count, 0u) << "another environment";
  SetLastError(kSentinel);
  EXPECT_FALSE(EnumPrinterDriversW(nullptr, mars, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);

  WCHAR missing[] = u"Missing";
  SetLastError(kSentinel);
  // Refused while the printer Fax still uses the driver; the same call succeeds at the end, once
  // that printer is deleted.
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, name.data(), DPD_DELETE_UNUSED_FILES, 0));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_DRIVER_IN_USE);
  SetLastError(kSentinel);
  EXPECT_FALSE(DeletePrinterDriverExW(nullptr, nullptr, missing, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  Printer admin(u"Fax", PRINTER_ALL_ACCESS);
  ASSERT_TRUE(DeletePrinter(admin.get()));
  EXPECT_TRUE(DeletePrinterDriverExW(nullptr, nullptr, name.data(), DPD_DELETE_UNUSED_FILES, 0));
}

TEST(Drivers, DirectoryIsTheWindowsPathAndExists) {
  DWORD needed = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buf.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf.data())), u"C:\\Windows\\System32\\spool\\drivers\\x64");
  struct stat st {};
  // The Windows path is looked up under the root directory, with drive C: as the subdirectory c;
  // the call must have made the directory, not just named it.
  EXPECT_EQ(stat((zu::RootDir() + "/c/Windows/System32/spool/drivers/x64").c_str(), &st), 0);
  SetLastError(kSentinel);
  // The buffer is large enough, so only the level can be at fault.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

}  // namespace
