// Change notifications: a waitable handle per watch, signalled by the changes of its filter on its printer (or,
// for the print server, on any printer), reset by FindNextPrinterChangeNotification.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Opens watches with different filters on a printer and on the print server, causes changes, and
// checks which handles become signalled and what they report. Changes gather in a watch until Next
// fetches them, which also resets the handle. The expected values therefore depend on the order of
// the calls: each Next covers just what happened since the one before on the same watch.
constexpr DWORD kSentinel = 0xdeadbeef;

// A time-out of 0 only asks for the state and does not block.
bool Signalled(HANDLE h) {
  return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

DWORD Next(HANDLE h) {
  DWORD change = 0;
  // Starts as a non-null value so that the check below proves that the call cleared it.
  LPVOID info = reinterpret_cast<LPVOID>(1);
  EXPECT_TRUE(FindNextPrinterChangeNotification(h, &change, nullptr, &info));
  EXPECT_EQ(info, nullptr);
  return change;
}

TEST(Notify, AWatchSeesItsPrintersChangesOfItsFilter) {
  AddPrinterNamed(u"Fax");
  AddPrinterNamed(u"Other", u"USB002");
  Printer fax(u"Fax", PRINTER_ALL_ACCESS), other(u"Other");
  HANDLE jobs = FindFirstPrinterChangeNotification(fax.get(), PRINTER_CHANGE_JOB, 0, nullptr);
  HANDLE printer = FindFirstPrinterChangeNotification(fax.get(), PRINTER_CHANGE_SET_PRINTER, 0, nullptr);
  ASSERT_NE(jobs, INVALID_HANDLE_VALUE);
  ASSERT_NE(printer, INVALID_HANDLE_VALUE);
  HANDLE server = nullptr;
  // Without a name the handle stands for the print server, not for a printer.
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  HANDLE all = FindFirstPrinterChangeNotification(server, PRINTER_CHANGE_ALL, 0, nullptr);
  ASSERT_NE(all, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Signalled(jobs)) << "nothing happened yet";

  ASSERT_NE(StartJob(other.get(), u"elsewhere"), 0u);
  EXPECT_FALSE(Signalled(jobs)) << "another printer's job";
  EXPECT_TRUE(Signalled(all)) << "the server sees every printer";
  EXPECT_EQ(Next(all), PRINTER_CHANGE_ADD_JOB);
  EXPECT_FALSE(Signalled(all)) << "reset by the next call";

  DWORD id = StartJob(fax.get(), u"doc");
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Signalled(jobs));
  EXPECT_FALSE(Signalled(printer)) << "a job is not a change of the printer";
  EXPECT_EQ(Next(jobs), PRINTER_CHANGE_ADD_JOB);
  ASSERT_TRUE(SetJobW(fax.get(), id, 0, nullptr, JOB_CONTROL_PAUSE));
  ASSERT_TRUE(SetJobW(fax.get(), id, 0, nullptr, JOB_CONTROL_DELETE));
  // The addition was fetched above, so only the two later changes are left, joined in one value.
  // The deletion is reported although the document was never ended.
  EXPECT_EQ(Next(jobs), PRINTER_CHANGE_SET_JOB | PRINTER_CHANGE_DELETE_JOB) << "changes gather until asked";

  ASSERT_TRUE(SetPrinterW(fax.get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_TRUE(Signalled(printer));
  EXPECT_EQ(Next(printer), PRINTER_CHANGE_SET_PRINTER);

  // A wait with a time-out wakes for a change made meanwhile by another thread.
  std::thread later([&] { EXPECT_TRUE(SetPrinterW(fax.get(), 0, nullptr, PRINTER_CONTROL_RESUME)); });
  // Succeeds whether the change comes before or during the wait, since the handle stays signalled;
  // ten seconds is only the limit for a failure.
  EXPECT_EQ(WaitForSingleObject(printer, 10000), WAIT_OBJECT_0);
  // The thread uses the printer handle by reference, so it must be done before this scope ends.
  later.join();

  for (HANDLE h : {jobs, printer, all}) EXPECT_TRUE(FindClosePrinterChangeNotification(h));
  ClosePrinter(server);
  SetLastError(kSentinel);
  EXPECT_FALSE(FindClosePrinterChangeNotification(jobs)) << "closed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Notify, BadWatches) {
  AddPrinterNamed(u"Fax");
  Printer fax(u"Fax");
  struct Case {
    const char* what;
    HANDLE printer;
    DWORD filter;
    DWORD error;
  } cases[] = {
      {"no filter", fax.get(), 0, ERROR_INVALID_PARAMETER},
      {"no handle", nullptr, PRINTER_CHANGE_JOB, ERROR_INVALID_HANDLE},
      {"bogus handle", reinterpret_cast<HANDLE>(0x44), PRINTER_CHANGE_JOB, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(kSentinel);
    // Failure is INVALID_HANDLE_VALUE, not null, so callers must not test for null.
    EXPECT_EQ(FindFirstPrinterChangeNotification(c.printer, c.filter, 0, nullptr), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // A live handle of another kind: being open is not enough, the call must check what the handle
  // stands for.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD change = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(FindNextPrinterChangeNotification(event, &change, nullptr, nullptr)) << "an event is no watch";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

}  // namespace
