// Jobs: spooling a document, listing it (levels 1 and 2, with its DEVMODE and status bits), controlling it,
// the print side, and the cancellation sequence of the print path.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "platform/testing/SpoolTestUtil.h"

namespace {

using namespace zu::spool;
using namespace zu::spool::testing;

// Follows documents from StartJob through writing and EndDocPrinter to the print side, where
// TakeNextJob hands out a ready job and FinishJob lets it go. The tests look at the queue through
// separate listing and status calls, often on a second handle, so they see what the spooler holds
// and not what the writer believes. A job still being written or printed is only marked when
// deleted and leaves when its holder ends it; a waiting job goes at once. The last test runs
// several writers in parallel to check that identifiers stay unique across printers.
constexpr DWORD kSentinel = 0xdeadbeef;

// Inside these tests the name Jobs means this fixture, which is why the listing helper of the same
// name is called with its full namespace.
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinterNamed(u"Fax");
    AddPrinterNamed(u"Other", u"USB002");
  }
};

TEST_F(Jobs, ASpooledDocumentIsListedWithItsDevModeAndData) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  // The DEVMODE belongs to the handle and not to the document: jobs started on this handle take it
  // over, merged into the printer's own.
  Printer p(u"Fax", PRINTER_ACCESS_USE, &dm);
  DWORD id = StartJob(p.get(), u"Letter to Ada");
  ASSERT_NE(id, 0u) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(p.get()));
  const char data[] = "page one";
  DWORD written = 0;
  // Eight characters, without the terminating null of the array; the size of the job below relies
  // on it.
  ASSERT_TRUE(WritePrinter(p.get(), const_cast<char*>(data), 8, &written));
  EXPECT_EQ(written, 8u);
  ASSERT_TRUE(EndPagePrinter(p.get()));

  // A second handle lists the job while the first still has the document open.
  Printer reader(u"Fax");
  DWORD count = 0;
  std::vector<BYTE> one = zu::spool::testing::Jobs(reader.get(), 1, count);
  ASSERT_EQ(count, 1u);
  const auto& j1 = *reinterpret_cast<JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1.JobId, id);
  EXPECT_EQ(std::u16string(j1.pDocument), u"Letter to Ada");
  EXPECT_EQ(std::u16string(j1.pPrinterName), u"Fax");
  EXPECT_EQ(j1.Status, JOB_STATUS_SPOOLING) << "still being written";
  EXPECT_EQ(j1.Position, 1u);
  // One page was started, and it already counts before the document ends.
  EXPECT_EQ(j1.TotalPages, 1u);

  ASSERT_TRUE(EndDocPrinter(p.get()));
  std::vector<BYTE> two = zu::spool::testing::Jobs(reader.get(), 2, count);
  ASSERT_EQ(count, 1u);
  const auto& j2 = *reinterpret_cast<JOB_INFO_2W*>(two.data());
  EXPECT_EQ(j2.Status, 0u) << "spooled, waiting to print";
  EXPECT_EQ(j2.Size, 8u);
  EXPECT_EQ(std::u16string(j2.pDriverName), u"Dovecast Fax");
  EXPECT_EQ(std::u16string(j2.pDatatype), u"RAW");
  ASSERT_NE(j2.pDevMode, nullptr);
  EXPECT_EQ(j2.pDevMode->dmPaperSize, DMPAPER_A4) << "the DEVMODE the handle was opened with";
  EXPECT_EQ(j2.pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(j2.pDevMode->dmCopies, 1) << "the rest from the printer's DEVMODE";
  std::vector<BYTE> spooled;
  ASSERT_EQ(ReadSpoolData(u"Fax", id, spooled), ERROR_SUCCESS);
  EXPECT_EQ(std::string(spooled.begin(), spooled.end()), "page one");
}

TEST_F(Jobs, JobsOfTwoPrintersNeverMix) {
  Printer fax(u"Fax"), other(u"Other");
  DWORD a = StartJob(fax.get(), u"a");
  DWORD b = StartJob(other.get(), u"b");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b) << "identifiers are the spooler's, not the printer's";
  DWORD count = 0;
  std::vector<BYTE> list = zu::spool::testing::Jobs(fax.get(), 1, count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(list.data())->JobId, a);
  DWORD needed = 0;
  SetLastError(kSentinel);
  // With no buffer a job of this printer would fail as well, but with ERROR_INSUFFICIENT_BUFFER;
  // the error code shows that the job was not found.
  EXPECT_FALSE(GetJobW(fax.get(), b, 1, nullptr, 0, &needed)) << "another printer's job";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(kSentinel);
  EXPECT_FALSE(SetJobW(fax.get(), b, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(JobStatus(other.get(), b), JOB_STATUS_SPOOLING) << "untouched";
}

TEST_F(Jobs, EnumerationSlicesTheQueue) {
  Printer p(u"Fax");
  DWORD ids[3];
  for (auto& id : ids) {
    // One handle can spool several documents in turn, as long as each is ended before the next is
    // started.
    id = StartJob(p.get(), u"doc");
    ASSERT_TRUE(EndDocPrinter(p.get()));
  }
  struct Case {
    const char* what;
    // `first` counts from 0, unlike Position, which counts from 1. In the huge case 2 + 0xFFFFFFFF
    // wraps to 1 in 32 bits, so an end computed that way would lie before the start; the one
    // remaining job must still be returned.
    DWORD first, max;
    std::vector<DWORD> expected;
  } cases[] = {
      {"all", 0, 100, {ids[0], ids[1], ids[2]}},
      {"first one", 0, 1, {ids[0]}},
      {"from the second", 1, 100, {ids[1], ids[2]}},
      {"past the end", 3, 1, {}},
      {"huge count", 2, 0xFFFFFFFF, {ids[2]}},
  };
  for (const auto& c : cases) {
    DWORD count = 0;
    // Asking past the end is no error; it gives a count of 0.
    std::vector<BYTE> buf = zu::spool::testing::Jobs(p.get(), 1, count, c.first, c.max);
    std::vector<DWORD> got;
    for (DWORD i = 0; i < count; ++i) got.push_back(reinterpret_cast<JOB_INFO_1W*>(buf.data())[i].JobId);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // Moving a job changes the queue order.
  JOB_INFO_1W move{};
  move.Position = 1;
  // Command 0 applies only the data. Position 1 is the front, so the order 0, 1, 2 becomes 2, 0,
  // 1.
  ASSERT_TRUE(SetJobW(p.get(), ids[2], 1, reinterpret_cast<BYTE*>(&move), 0));
  DWORD count = 0;
  std::vector<BYTE> buf = zu::spool::testing::Jobs(p.get(), 1, count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buf.data())[0].JobId, ids[2]);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buf.data())[1].JobId, ids[0]);
}

TEST_F(Jobs, ControlsChangeTheStatusBits) {
  Printer p(u"Fax");
  DWORD id = StartJob(p.get(), u"doc");
  ASSERT_TRUE(EndDocPrinter(p.get()));
  // The steps build on one another: each status is what the command leaves of the state before it,
  // so the order of the table matters. Retain adds its bit to the pause, and release takes away
  // only that bit.
  struct Step {
    const char* what;
    DWORD command;
    DWORD status;
  } steps[] = {
      {"pause", JOB_CONTROL_PAUSE, JOB_STATUS_PAUSED},
      {"pause again", JOB_CONTROL_PAUSE, JOB_STATUS_PAUSED},
      {"retain", JOB_CONTROL_RETAIN, JOB_STATUS_PAUSED | JOB_STATUS_RETAINED},
      {"release", JOB_CONTROL_RELEASE, JOB_STATUS_PAUSED},
      {"resume", JOB_CONTROL_RESUME, 0},
      {"restart", JOB_CONTROL_RESTART, JOB_STATUS_RESTART},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(SetJobW(p.get(), id, 0, nullptr, s.command)) << s.what;
    EXPECT_EQ(JobStatus(p.get(), id), s.status) << s.what;
  }
  SetLastError(kSentinel);
  EXPECT_FALSE(SetJobW(p.get(), id, 0, nullptr, 42));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(SetJobW(p.get(), id, 0, nullptr, JOB_CONTROL_DELETE));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(p.get(), id, 2, nullptr, 0, &needed)) << "a queued job goes at once";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  std::vector<BYTE> data;
  // Any error will do here; the point is that the data cannot be read any more.
  EXPECT_NE(ReadSpoolData(u"Fax", id, data), ERROR_SUCCESS) << "with its spool file";
}

TEST_F(Jobs, ADocumentCancelledWhileWrittenEndsWithItsWriter) {
  Printer writer(u"Fax");
  Printer admin(u"Fax", PRINTER_ACCESS_ADMINISTER);
  DWORD id = StartJob(writer.get(), u"doc");
  ASSERT_TRUE(SetJobW(admin.get(), id, 0, nullptr, JOB_CONTROL_CANCEL));
  // The writer still holds the document, so the job stays listed with both bits instead of
  // disappearing under it.
  EXPECT_EQ(JobStatus(admin.get(), id), JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
  char byte = 'x';
  // Starts at 7 so that the 0 below shows that the failing call reset it.
  DWORD written = 7;
  SetLastError(kSentinel);
  EXPECT_FALSE(WritePrinter(writer.get(), &byte, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(written, 0u);
  // Ending a cancelled document still succeeds, and this is the step that takes the marked job off
  // the queue.
  ASSERT_TRUE(EndDocPrinter(writer.get()));
  DWORD count = 5;
  zu::spool::testing::Jobs(admin.get(), 1, count);
  EXPECT_EQ(count, 0u);
}

TEST_F(Jobs, DocumentCallsOutOfOrder) {
  Printer p(u"Fax");
  char byte = 'x';
  DWORD written = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(WritePrinter(p.get(), &byte, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  SetLastError(kSentinel);
  EXPECT_FALSE(EndDocPrinter(p.get()));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  SetLastError(kSentinel);
  EXPECT_FALSE(StartPagePrinter(p.get()));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  ASSERT_NE(StartJob(p.get(), u"doc"), 0u);
  SetLastError(kSentinel);
  EXPECT_EQ(StartJob(p.get(), u"again"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  DOC_INFO_1W doc{nullptr, nullptr, const_cast<LPWSTR>(u"GARBAGE")};
  // A fresh handle: p has a document open and would be refused for its state before the datatype
  // mattered.
  Printer q(u"Fax");
  SetLastError(kSentinel);
  EXPECT_EQ(StartDocPrinterW(q.get(), 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
  SetLastError(kSentinel);
  // The datatype is still the bad one, so this also fixes the order of the checks: the level comes
  // first.
  EXPECT_EQ(StartDocPrinterW(q.get(), 2, reinterpret_cast<BYTE*>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(Jobs, ClosingAPrinterEndsItsDocument) {
  DWORD id = 0;
  {
    // Goes out of scope without EndDocPrinter, so closing the handle has to end the document.
    Printer p(u"Fax");
    id = StartJob(p.get(), u"doc");
  }
  Printer p(u"Fax");
  // Status 0 is a spooled job waiting to print: the document is kept, not thrown away.
  EXPECT_EQ(JobStatus(p.get(), id), 0u);
}

TEST_F(Jobs, ThePrintSideTakesReadyJobsWhileThePrinterRuns) {
  Printer admin(u"Fax", PRINTER_ALL_ACCESS);
  // Queued ahead of the ready job on purpose; were it second, taking the first job would not show
  // that paused ones are skipped.
  DWORD paused = StartJob(admin.get(), u"paused");
  ASSERT_TRUE(EndDocPrinter(admin.get()));
  ASSERT_TRUE(SetJobW(admin.get(), paused, 0, nullptr, JOB_CONTROL_PAUSE));
  DWORD ready = StartJob(admin.get(), u"ready");
  ASSERT_TRUE(EndDocPrinter(admin.get()));
  DWORD id = 0;
  ASSERT_TRUE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(TakeNextJob(u"Fax", id), ERROR_NO_MORE_ITEMS) << "a paused printer prints nothing";
  ASSERT_TRUE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_RESUME));
  ASSERT_EQ(TakeNextJob(u"Fax", id), ERROR_SUCCESS);
  EXPECT_EQ(id, ready) << "the paused job is passed over";
  EXPECT_EQ(JobStatus(admin.get(), ready), JOB_STATUS_PRINTING);
  // The paused job is still queued and the other is already printing, so there is nothing left to
  // hand out.
  EXPECT_EQ(TakeNextJob(u"Fax", id), ERROR_NO_MORE_ITEMS);
  ASSERT_EQ(FinishJob(u"Fax", ready, 1), ERROR_SUCCESS);
  // All bits set is what JobStatus gives for a job that is no longer listed.
  EXPECT_EQ(JobStatus(admin.get(), ready), 0xFFFFFFFFu) << "printed jobs go";
}

TEST_F(Jobs, PrintedJobsStayWhenThePrinterKeepsThem) {
  AddPrinterNamed(u"Keeper", u"USB003", u"Dovecast Fax", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
  Printer p(u"Keeper");
  DWORD id = StartJob(p.get(), u"doc");
  ASSERT_TRUE(EndDocPrinter(p.get()));
  DWORD taken = 0;
  ASSERT_EQ(TakeNextJob(u"Keeper", taken), ERROR_SUCCESS);
  ASSERT_EQ(FinishJob(u"Keeper", id, 2), ERROR_SUCCESS);
  // The printing bit is gone and only the printed one is left; on a printer without the keep
  // attribute the job itself would be gone.
  EXPECT_EQ(JobStatus(p.get(), id), JOB_STATUS_PRINTED);
}

// What the job controller does to cancel the job it renders: pause the printer, pause the job, delete it,
// resume the printer. The job is being printed, so it is marked and leaves when the print side lets go.
TEST_F(Jobs, CancellingTheJobBeingRendered) {
  Printer app(u"Fax");
  DWORD id = StartJob(app.get(), u"fax");
  ASSERT_TRUE(EndDocPrinter(app.get()));
  DWORD taken = 0;
  ASSERT_EQ(TakeNextJob(u"Fax", taken), ERROR_SUCCESS);

  Printer first(u"Fax");
  DWORD count = 0;
  // Asks for one job from the front. `info` and its DEVMODE point into this buffer, so it has to
  // outlive the calls below that use them.
  std::vector<BYTE> job = zu::spool::testing::Jobs(first.get(), 2, count, 0, 1);
  ASSERT_EQ(count, 1u);
  auto* info = reinterpret_cast<JOB_INFO_2W*>(job.data());
  EXPECT_EQ(info->JobId, id);
  Printer admin(u"Fax", PRINTER_ACCESS_ADMINISTER, info->pDevMode);
  ASSERT_NE(admin.get(), nullptr);
  ASSERT_TRUE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_PAUSE));
  // The listed level 2 data is handed back unchanged together with the command, so both are
  // processed in one call and only the pause should show.
  ASSERT_TRUE(SetJobW(admin.get(), id, 2, job.data(), JOB_CONTROL_PAUSE));
  EXPECT_EQ(JobStatus(admin.get(), id), JOB_STATUS_PRINTING | JOB_STATUS_PAUSED);
  ASSERT_TRUE(SetJobW(admin.get(), id, 2, job.data(), JOB_CONTROL_DELETE));
  // Resuming the printer does not lift the pause of the job, as the status below still shows both
  // that bit and the deletion.
  ASSERT_TRUE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(JobStatus(admin.get(), id), JOB_STATUS_PRINTING | JOB_STATUS_PAUSED | JOB_STATUS_DELETING)
      << "still listed while the print side holds it";
  // Letting go of the job is what removes it, as EndDocPrinter does for a cancelled document still
  // being written.
  ASSERT_EQ(FinishJob(u"Fax", id, 0), ERROR_SUCCESS);
  EXPECT_EQ(JobStatus(admin.get(), id), 0xFFFFFFFFu);
}

TEST_F(Jobs, PurgeEmptiesTheQueue) {
  Printer admin(u"Fax", PRINTER_ALL_ACCESS);
  for (int i = 0; i < 3; ++i) {
    StartJob(admin.get(), u"doc");
    ASSERT_TRUE(EndDocPrinter(admin.get()));
  }
  // Left open, so the purge meets three waiting jobs and one that its writer still holds.
  DWORD writing = StartJob(admin.get(), u"open");
  ASSERT_TRUE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_PURGE));
  DWORD count = 0;
  std::vector<BYTE> left = zu::spool::testing::Jobs(admin.get(), 1, count);
  ASSERT_EQ(count, 1u) << "only the document still being written";
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(left.data())->JobId, writing);
  // The purge had marked this job too: ending it empties the queue instead of leaving one job
  // waiting.
  ASSERT_TRUE(EndDocPrinter(admin.get()));
  // Starts at 1 so that the 0 below must have been written by the call. With nothing to return,
  // even a null buffer is enough and the call succeeds.
  DWORD needed = 1;
  EXPECT_TRUE(EnumJobsW(admin.get(), 0, 1, 1, nullptr, 0, &needed, &count)) << "an empty queue";
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

// Writers that race for the spooler's lock never lose a job or share an identifier.
TEST_F(Jobs, ConcurrentWritersKeepEveryJob) {
  constexpr int kThreads = 4, kJobs = 10;
  // Sized before the threads start; each thread appends only to its own inner vector, so no lock
  // is needed.
  std::vector<std::vector<DWORD>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads 1 and 3 write to Fax, 0 and 2 to Other, so writers compete both within one queue
      // and across two.
      Printer p(t % 2 ? u"Fax" : u"Other");
      for (int i = 0; i < kJobs; ++i) {
        ids[t].push_back(StartJob(p.get(), u"doc"));
        EndDocPrinter(p.get());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<DWORD> all;
  for (const auto& v : ids) all.insert(v.begin(), v.end());
  // 4 threads with 10 jobs make 40; an identifier given out twice would shrink the set. A failed
  // start shows up as the 0 checked next.
  EXPECT_EQ(all.size(), size_t{kThreads * kJobs});
  EXPECT_EQ(all.count(0), 0u);
  DWORD fax = 0, other = 0;
  Printer a(u"Fax"), b(u"Other");
  zu::spool::testing::Jobs(a.get(), 1, fax);
  zu::spool::testing::Jobs(b.get(), 1, other);
  // Two threads per printer with 10 jobs each: 20 in either queue.
  EXPECT_EQ(fax, DWORD{kThreads / 2 * kJobs});
  EXPECT_EQ(other, DWORD{kThreads / 2 * kJobs});
}

}  // namespace
