// Printers: adding, opening with rights, queries and enumerations, controls, renaming, deleting, the default
// printer, and printer names that must not leave their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/base/Root.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Takes printers through their whole life: refused and accepted names, opening with rights,
// queries, controls, renaming, deletion and the default printer. Most checks follow one pattern:
// set the last error to this value, make the call, then compare the last error, so a code left by
// an earlier call cannot pass. Add drives AddPrinterW directly for the refusals, while
// AddPrinterNamed sets up printers that should exist. Info does the two-call read of GetPrinterW,
// and the tests cast its buffer to the structure of the level they asked for.
constexpr DWORD kSentinel = 0xdeadbeef;

// Fills in only name, port and driver and leaves the other fields zero. The last error is preset
// here, so callers can read it right after a null result.
HANDLE Add(const std::u16string& name, const std::u16string& port, const std::u16string& driver) {
  std::u16string n = name, p = port, d = driver;
  PRINTER_INFO_2W info{};
  info.pPrinterName = n.data();
  info.pPortName = p.data();
  info.pDriverName = d.data();
  SetLastError(kSentinel);
  return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
}

// The first call must fail with ERROR_INSUFFICIENT_BUFFER to tell the size; the second fills a
// buffer of exactly that size. Strings in the structure point into this buffer, so a caller must
// keep it while using them.
std::vector<BYTE> Info(HANDLE h, DWORD level) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed)) << GetLastError();
  return buf;
}

TEST(Printers, AddRefusesWhatCannotBeAPrinter) {
  // The driver, the port and one printer named Fax exist first, so that a row in the table fails
  // for its own reason and not for a missing part.
  AddDriverNamed(u"Dovecast Fax");
  ASSERT_EQ(AddPort(u"USB001", u""), ERROR_SUCCESS);
  AddPrinterNamed(u"Fax");
  // Rows with a bad name use a known driver and port, and rows with an unknown driver or port use
  // a free name. A port field may list several ports separated by commas, and one unknown port
  // refuses the whole list.
  struct Case {
    const char* what;
    std::u16string name, port, driver;
    DWORD error;
  } cases[] = {
      {"same name in other case", u"FAX", u"USB001", u"Dovecast Fax", ERROR_PRINTER_ALREADY_EXISTS},
      {"server path", u"\\\\server\\queue", u"USB001", u"Dovecast Fax", ERROR_INVALID_PRINTER_NAME},
      {"comma", u"Fax,Job 1", u"USB001", u"Dovecast Fax", ERROR_INVALID_PRINTER_NAME},
      {"empty", u"", u"USB001", u"Dovecast Fax", ERROR_INVALID_PRINTER_NAME},
      {"too long", std::u16string(221, u'x'), u"USB001", u"Dovecast Fax", ERROR_INVALID_PRINTER_NAME},
      {"unknown driver", u"Other", u"USB001", u"Nope", ERROR_UNKNOWN_PRINTER_DRIVER},
      {"unknown port", u"Other", u"LPT9:", u"Dovecast Fax", ERROR_UNKNOWN_PORT},
      {"one of two ports unknown", u"Other", u"USB001,LPT9:", u"Dovecast Fax", ERROR_UNKNOWN_PORT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Add(c.name, c.port, c.driver), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  DWORD count = 0;
  Enumerate(count, [](BYTE* b, DWORD cb, DWORD* n, DWORD* r) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, b, cb, n, r);
  });
  // Only the Fax printer added at the start may be listed.
  EXPECT_EQ(count, 1u) << "no refused printer was stored";
}

TEST(Printers, StrangeNamesStayInsideThePrintersFolder) {
  // Names that would act as paths if used unchanged as folder names, and one with control
  // characters. They are legal printer names, so they must be accepted and found again.
  const std::u16string names[] = {u"..", u"/", u"a/../../b", u"ctl\x01\x7f", u"."};
  for (const auto& name : names) {
    AddPrinterNamed(name);
    Printer p(name);
    // The file name is used only to make the message printable.
    ASSERT_NE(p.get(), nullptr) << "printer " << zu::spool::FileNameOf(name);
  }
  std::string folder = zu::RootDir() + "/spooler/printers";
  struct stat st {};
  // Places where a name taken as a path could end up: a/../../b under /spooler/printers resolves
  // to /spooler/b. A stat that succeeds on any of them means something was written outside a
  // printer's own folder.
  for (const char* outside : {"/spooler/printer", "/spooler/b", "/b", "/spooler/printers/printer"})
    EXPECT_NE(stat((zu::RootDir() + outside).c_str(), &st), 0) << outside;
  DWORD count = 0;
  Enumerate(count, [](BYTE* b, DWORD cb, DWORD* n, DWORD* r) {
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, b, cb, n, r);
  });
  // The count equals the number of names, so no two of them fell together into one printer.
  EXPECT_EQ(count, std::size(names));
}

TEST(Printers, OpenFindsTheNameInAnyCaseAndChecksRights) {
  AddPrinterNamed(u"Fax");
  AddPrinterNamed(u"Locked");
  // The restriction is set before the handles below are opened. It refuses the right to administer
  // but still lets the printer be opened for use.
  ASSERT_EQ(SetRestriction(u"Locked", Restriction::Admin), ERROR_SUCCESS);
  // Asking outright for a right the printer withholds fails the open. MAXIMUM_ALLOWED succeeds,
  // because it asks only for whatever can be had.
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD access;
    DWORD error;  // 0: opens
  } cases[] = {
      {"exact", u"Fax", 0, 0},
      {"other case", u"fAX", PRINTER_ACCESS_USE, 0},
      {"administer", u"Fax", PRINTER_ALL_ACCESS, 0},
      {"missing", u"Nope", 0, ERROR_INVALID_PRINTER_NAME},
      {"remote", u"\\\\host\\Fax", 0, ERROR_INVALID_PRINTER_NAME},
      {"restricted, use", u"Locked", PRINTER_ACCESS_USE, 0},
      {"restricted, administer", u"Locked", PRINTER_ACCESS_ADMINISTER, ERROR_ACCESS_DENIED},
      {"restricted, all access", u"Locked", PRINTER_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {"restricted, generic all", u"Locked", GENERIC_ALL, ERROR_ACCESS_DENIED},
      {"restricted, maximum allowed", u"Locked", MAXIMUM_ALLOWED, 0},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    Printer p(c.name, c.access);
    EXPECT_EQ(p.get() != nullptr, c.error == 0) << c.what;
    EXPECT_EQ(p.Error(), c.error) << c.what;
  }
  // Without the right to administer, controls and data changes are refused.
  Printer use(u"Fax");
  SetLastError(kSentinel);
  EXPECT_FALSE(SetPrinterW(use.get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The open succeeds, but the granted rights do not include administering, so the pause is
  // refused at the control.
  Printer maximum(u"Locked", MAXIMUM_ALLOWED);
  EXPECT_FALSE(SetPrinterW(maximum.get(), 0, nullptr, PRINTER_CONTROL_PAUSE)) << "maximum of a restricted printer";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Printers, GetPrinterGivesTheRecordWithItsDevModeOrTheSizeNeeded) {
  AddPrinterNamed(u"Fax", u"USB001", u"Dovecast Fax", PRINTER_ATTRIBUTE_FAX | PRINTER_ATTRIBUTE_LOCAL);
  Printer p(u"fax");
  DWORD needed = 0;
  BYTE small[16];
  // The pattern lets the check below see whether any part of a record was written into a buffer
  // too small for it.
  std::memset(small, 0x5a, sizeof small);
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterW(p.get(), 2, small, sizeof small, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The size covers the structure, the device mode and the strings, so it must exceed the two
  // structures together.
  EXPECT_GT(needed, sizeof(PRINTER_INFO_2W) + sizeof(DEVMODEW));
  EXPECT_EQ(small[0], 0x5a) << "a short buffer is untouched";
  std::vector<BYTE> buf = Info(p.get(), 2);
  const auto& info = *reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  // The handle was opened as "fax", but the record gives the stored spelling.
  EXPECT_EQ(std::u16string(info.pPrinterName), u"Fax") << "the name as it was added";
  EXPECT_EQ(std::u16string(info.pPortName), u"USB001");
  EXPECT_EQ(std::u16string(info.pDriverName), u"Dovecast Fax");
  EXPECT_EQ(info.pServerName, nullptr);
  EXPECT_EQ(info.Attributes, PRINTER_ATTRIBUTE_FAX | PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(info.pDevMode, nullptr);
  EXPECT_EQ(info.pDevMode->dmSize, sizeof(DEVMODEW));
  // The device mode carries the printer's name, not the driver's.
  EXPECT_EQ(std::u16string(info.pDevMode->dmDeviceName), u"Fax");
  EXPECT_EQ(info.pDevMode->dmPaperSize, DMPAPER_LETTER);
  // Info makes its own checks on both calls, so this also shows that these levels follow the same
  // size-then-data pattern.
  for (DWORD level : {1u, 4u, 5u}) EXPECT_FALSE(Info(p.get(), level).empty()) << "level " << level;
  SetLastError(kSentinel);
  // A level without support is refused as such, not answered with a size.
  EXPECT_FALSE(GetPrinterW(p.get(), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST(Printers, EnumerationListsLocalPrintersOnly) {
  // The two names are chosen for the order check below: by character code 'B' (0x42) comes before
  // 'a' (0x61), so "a" first proves that case is ignored.
  AddPrinterNamed(u"B");
  AddPrinterNamed(u"a");
  // Flags that name connections add nothing, because only local printers are listed. Asking for
  // the default printer when none is set gives an empty list, not an error.
  struct Case {
    const char* what;
    DWORD flags;
    const char16_t* name;
    DWORD count;
    DWORD error;
  } cases[] = {
      {"local", PRINTER_ENUM_LOCAL, nullptr, 2, 0},
      {"local, connections and network", 0x46, nullptr, 2, 0},
      {"connections only", PRINTER_ENUM_CONNECTIONS, nullptr, 0, 0},
      {"default without one", PRINTER_ENUM_DEFAULT, nullptr, 0, 0},
      {"other server", PRINTER_ENUM_NAME, u"\\\\elsewhere", 0, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    // Both start at 1, so a zero afterwards must have been written by the call.
    DWORD needed = 1, count = 1;
    std::u16string name = c.name ? c.name : u"";
    SetLastError(kSentinel);
    // With no buffer the call fails when there are printers to list and succeeds when there are
    // none.
    BOOL ok = EnumPrintersW(c.flags, c.name ? name.data() : nullptr, 5, nullptr, 0, &needed, &count);
    if (c.error) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ(GetLastError(), c.error) << c.what;
      // A refused server name has no list to read, so the second half is skipped.
      continue;
    }
    EXPECT_EQ(ok, c.count == 0) << c.what << ": nothing to list succeeds";
    if (c.count == 0) {
      EXPECT_EQ(needed, 0u) << c.what;
    }
    // The name can be null here, since the one row that has a name ended above with its error.
    std::vector<BYTE> buf = Enumerate(count, [&](BYTE* b, DWORD cb, DWORD* n, DWORD* r) {
      return EnumPrintersW(c.flags, nullptr, 5, b, cb, n, r);
    });
    EXPECT_EQ(count, c.count) << c.what;
    if (count == 2) {
      auto* p = reinterpret_cast<PRINTER_INFO_5W*>(buf.data());
      EXPECT_EQ(std::u16string(p[0].pPrinterName), u"a") << "in name order without regard to case";
      EXPECT_EQ(std::u16string(p[1].pPrinterName), u"B");
    }
  }
}

TEST(Printers, PauseResumeAndStatus) {
  AddPrinterNamed(u"Fax");
  Printer p(u"Fax", PRINTER_ALL_ACCESS);
  // The buffer from Info is a temporary that lives until the end of the full expression, so Status
  // is copied out before its memory goes away.
  auto status = [&] { return reinterpret_cast<PRINTER_INFO_2W*>(Info(p.get(), 2).data())->Status; };
  ASSERT_TRUE(SetPrinterW(p.get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(status(), PRINTER_STATUS_PAUSED);
  ASSERT_TRUE(SetPrinterW(p.get(), 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(status(), 0u);
  DWORD offline = PRINTER_STATUS_OFFLINE;
  // For this control the buffer holds one DWORD with the new status, not a printer structure.
  ASSERT_TRUE(SetPrinterW(p.get(), 0, reinterpret_cast<BYTE*>(&offline), PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(status(), PRINTER_STATUS_OFFLINE);
  SetLastError(kSentinel);
  // The handle has full access, so the unknown command number is the reason for the failure, not a
  // missing right.
  EXPECT_FALSE(SetPrinterW(p.get(), 0, nullptr, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_COMMAND);
}

TEST(Printers, RenameCarriesJobsDataAndDefault) {
  // The printer gets a data value, the default setting and a finished job before the rename, and
  // these are looked up again under the new name.
  AddPrinterNamed(u"Old");
  ASSERT_EQ(SetPrinterData(u"Old", u"PnPData", u"DeviceInstanceId", REG_SZ,
                           {'U', 0, 'S', 0, 'B', 0, 0, 0}),
            ERROR_SUCCESS);
  ASSERT_TRUE(SetDefaultPrinterW(u"Old"));
  Printer p(u"Old", PRINTER_ALL_ACCESS);
  DWORD job = StartJob(p.get(), u"doc");
  ASSERT_NE(job, 0u);
  // Ending the document leaves the job in the queue, where it is counted after the rename.
  ASSERT_TRUE(EndDocPrinter(p.get()));
  std::vector<BYTE> buf = Info(p.get(), 2);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  std::u16string renamed = u"New";
  // Only the name pointer is replaced; the other fields still point into buf. Level 2 with command
  // 0 writes the whole record back, so buf and renamed must both outlive the call.
  info->pPrinterName = renamed.data();
  ASSERT_TRUE(SetPrinterW(p.get(), 2, buf.data(), 0)) << GetLastError();

  Printer stale(u"Old");
  EXPECT_EQ(stale.Error(), ERROR_INVALID_PRINTER_NAME);
  Printer moved(u"New");
  ASSERT_NE(moved.get(), nullptr);
  DWORD count = 0;
  std::vector<BYTE> jobs = Jobs(moved.get(), 1, count);
  ASSERT_EQ(count, 1u);
  // The job record must give the new name as well, not the one it was started under.
  EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(jobs.data())->pPrinterName), u"New");
  DWORD type = 0;
  std::vector<BYTE> data;
  EXPECT_EQ(GetPrinterData(u"New", u"PnPData", u"DeviceInstanceId", type, data), ERROR_SUCCESS);
  // The error names the printer, not the value: the old name leads to no printer at all.
  EXPECT_EQ(GetPrinterData(u"Old", u"PnPData", u"DeviceInstanceId", type, data), ERROR_INVALID_PRINTER_NAME);
  WCHAR name[32];
  DWORD cch = 32;
  ASSERT_TRUE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(std::u16string(name), u"New");
}

TEST(Printers, DeleteTakesJobsAndDataAndLeavesHandlesFailing) {
  AddPrinterNamed(u"Fax");
  ASSERT_EQ(SetPrinterData(u"Fax", u"PrinterDriverData", u"DeviceType", REG_SZ, {'x', 0, 0, 0}), ERROR_SUCCESS);
  // Both handles are opened before the deletion: this one lacks the right to delete, and later it
  // shows what happens to a handle whose printer is gone.
  Printer use(u"Fax");
  Printer admin(u"Fax", PRINTER_ALL_ACCESS);
  ASSERT_NE(StartJob(admin.get(), u"doc"), 0u);
  ASSERT_TRUE(EndDocPrinter(admin.get()));
  SetLastError(kSentinel);
  EXPECT_FALSE(DeletePrinter(use.get()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The printer goes even though a job is still in its queue.
  ASSERT_TRUE(DeletePrinter(admin.get()));

  DWORD needed = 0, count = 0;
  SetLastError(kSentinel);
  // The handle is still known but its printer is not, so the error is ERROR_PRINTER_NOT_FOUND and
  // not ERROR_INVALID_HANDLE.
  EXPECT_FALSE(EnumJobsW(use.get(), 0, 1, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_NOT_FOUND);
  struct stat st {};
  EXPECT_NE(stat((zu::RootDir() + "/spooler/printers/FAX").c_str(), &st), 0) << "no folder left behind";
  // A printer of the same name starts without the old one's jobs and data.
  AddPrinterNamed(u"Fax");
  Printer again(u"Fax");
  Jobs(again.get(), 1, count);
  EXPECT_EQ(count, 0u);
  DWORD type = 0;
  std::vector<BYTE> data;
  // ERROR_FILE_NOT_FOUND means the new printer was found and only the value is missing.
  EXPECT_EQ(GetPrinterData(u"Fax", u"PrinterDriverData", u"DeviceType", type, data), ERROR_FILE_NOT_FOUND);
}

TEST(Printers, DefaultPrinter) {
  WCHAR name[32];
  // The size counts characters, not bytes, and is both input and output. It is therefore set again
  // before the later calls.
  DWORD cch = 32;
  SetLastError(kSentinel);
  EXPECT_FALSE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "none yet";
  SetLastError(kSentinel);
  EXPECT_FALSE(SetDefaultPrinterW(u"Nope"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  AddPrinterNamed(u"First");
  // Added second, but first in name order, so the two possible meanings of "first printer" give
  // different results.
  AddPrinterNamed(u"Dovecast Fax Queue");
  ASSERT_TRUE(SetDefaultPrinterW(nullptr)) << "no name takes the first printer";
  cch = 32;
  ASSERT_TRUE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(std::u16string(name), u"Dovecast Fax Queue") << "first in name order";
  ASSERT_TRUE(SetDefaultPrinterW(u"first"));
  // "First" needs 5 characters and a zero. With 3 the call fails and writes 6 into cch; with
  // exactly 6 it succeeds.
  cch = 3;
  SetLastError(kSentinel);
  EXPECT_FALSE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cch, 6u) << "length with the terminating zero";
  cch = 6;
  ASSERT_TRUE(GetDefaultPrinterW(name, &cch));
  EXPECT_EQ(std::u16string(name), u"First") << "the printer's own name";
  Printer p(u"First", PRINTER_ALL_ACCESS);
  std::vector<BYTE> buf = Info(p.get(), 4);
  // The attribute is worked out for the current default: AddPrinterNamed was not asked for it.
  EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
  ASSERT_TRUE(DeletePrinter(p.get()));
  cch = 32;
  // The other printer still exists, yet it does not become the default by itself.
  EXPECT_FALSE(GetDefaultPrinterW(name, &cch)) << "the default went with its printer";
}

TEST(Printers, BadHandlesAndArguments) {
  // A made-up value that no open call returned; it must be refused by lookup and not be followed
  // as a pointer.
  HANDLE bogus = reinterpret_cast<HANDLE>(0x1234);
  DWORD needed = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(ClosePrinter(bogus));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterW(nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(kSentinel);
  // A null name alone would open the print server, so the missing place for the handle is the only
  // fault.
  EXPECT_FALSE(OpenPrinterW(nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  AddPrinterNamed(u"Fax");
  DEVMODEW bad{};
  // The stated size is larger than the DEVMODEW that holds it, so copying that many bytes would
  // read past its end. The open must refuse it first.
  bad.dmSize = 4000;
  Printer p(u"Fax", PRINTER_ACCESS_USE, &bad);
  EXPECT_EQ(p.Error(), ERROR_INVALID_PARAMETER) << "a DEVMODE that cannot be one";
  HANDLE h = nullptr;
  WCHAR fax[] = u"Fax";
  ASSERT_TRUE(OpenPrinterW(fax, &h, nullptr));
  ASSERT_TRUE(ClosePrinter(h));
  SetLastError(kSentinel);
  // The first close ends the handle, so the second must be treated like an unknown value.
  EXPECT_FALSE(ClosePrinter(h)) << "closed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
