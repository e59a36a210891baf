// Damaged, missing and hostile records of the spooler: job identifiers stay unique whatever happened to the
// server record, and a damaged printer, job or port record is reported as damaged, never taken for a missing one
// (nothing replaced or deleted on its account).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/testing/SpoolTestUtil.h"

namespace {

namespace fs = std::filesystem;
using namespace zu::spool;
using namespace zu::spool::testing;

// Drives the spooler through its public calls, harms one of its record files directly on disk, and
// checks what the following calls report and leave behind. The tests build a sound queue or port
// first, then overwrite, enlarge, edit or remove a record, and compare error codes as well as the
// bytes on disk. Spool files are read through Data, so a harmed record cannot hide lost data.
// kSentinel goes into the last error before calls whose error is checked, so that a code left by
// an earlier call cannot pass for the expected one.
constexpr DWORD kSentinel = 0xdeadbeef;

// Truncates, so no tail of the old record survives, and empty bytes leave a file of length zero.
// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// next spooler call.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file; where the
// difference matters, test for existence first, as Data does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A whole job of `data` on the printer; its identifier, or 0.
DWORD Spool(const std::u16string& printer, const std::string& data) {
  Printer p(printer, PRINTER_ACCESS_USE);
  DWORD id = StartJob(p.get(), u"doc");
  if (!id) return 0;
  DWORD written = 0;
  // The document is ended only if the write succeeded, and the identifier is returned only if both
  // did, so a nonzero result stands for a complete job.
  if (!WritePrinter(p.get(), const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written) ||
      !EndDocPrinter(p.get()))
    return 0;
  return id;
}

// What the job's spool file holds, read past the spooler (whose records may be damaged).
std::string Data(const std::u16string& printer, DWORD id) {
  // The marker keeps a lost spool file apart from an empty one, which ReadFile alone would not.
  return fs::exists(SpoolFilePath(printer, id)) ? ReadFile(SpoolFilePath(printer, id)) : "<none>";
}

std::string ServerFile() {
  return SpoolDir() + "/server";
}

TEST(SpoolDamage, JobIdsStayUniqueWhateverHappensToTheServerRecord) {
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas below can capture nothing and find the file through
    // ServerFile().
    void (*harm)();
    // True where a file is present but is no record; false where it is gone or well formed with an
    // awkward number.
    bool reportedDamaged;
  };
  const Case cases[] = {
      {"garbage", [] { WriteFile(ServerFile(), "\x01\x02 not a record"); }, true},
      {"empty", [] { WriteFile(ServerFile(), ""); }, true},
      {"too large", [] { fs::resize_file(ServerFile(), kMaxRecordSize + 1); }, true},
      {"deleted", [] { fs::remove(ServerFile()); }, false},
      {"counter set back",
       [] {
         // Saved as a proper record, so only the number is wrong: counting on from 1 can meet
         // identifiers that earlier jobs still hold.
         SaveServer(ServerRecord{u"Fax", 1});
       },
       false},
      {"counter at the wrap",
       [] {
         // The largest DWORD: one more wraps to 0, which is no identifier but the sign of a failed
         // start.
         SaveServer(ServerRecord{u"Fax", 0xFFFFFFFFu});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases run inside one test, so each clears the spool directory itself; jobs left by the
    // case before would upset the count of three below.
    fs::remove_all(SpoolDir());
    AddPrinterNamed(u"Fax", u"USB001", u"Dovecast Fax", PRINTER_ATTRIBUTE_DEFAULT);
    AddPrinterNamed(u"Other", u"USB002");
    const DWORD first = Spool(u"Fax", "first");
    // Spooled on another printer, so looking only through the queue of Fax would not show this
    // identifier as taken.
    const DWORD second = Spool(u"Other", "second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    c.harm();
    const std::string harmed = ReadFile(ServerFile());

    const DWORD third = Spool(u"Fax", "third");
    const DWORD fourth = Spool(u"Fax", "fourth");
    std::set<DWORD> ids = {first, second, third, fourth};
    // The set drops duplicates: four different identifiers give 4, one repeated gives 3. A single
    // failed Spool would still give four different values, hence the separate check for 0.
    EXPECT_EQ(ids.size(), 4u) << first << " " << second << " " << third << " " << fourth;
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(Data(u"Fax", first), "first");
    EXPECT_EQ(Data(u"Other", second), "second");
    EXPECT_EQ(Data(u"Fax", third), "third");
    EXPECT_EQ(Data(u"Fax", fourth), "fourth");
    // The queue keeps the order of submission, whatever the identifiers.
    Printer fax(u"Fax");
    DWORD count = 0;
    std::vector<BYTE> queue = zu::spool::testing::Jobs(fax.get(), 1, count);
    // The first, third and fourth jobs; the second belongs to Other.
    ASSERT_EQ(count, 3u);
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(queue.data());
    EXPECT_EQ(jobs[0].JobId, first);
    EXPECT_EQ(jobs[1].JobId, third);
    EXPECT_EQ(jobs[2].JobId, fourth);

    ServerRecord server;
    WCHAR name[64];
    DWORD size = 64;
    SetLastError(kSentinel);
    if (c.reportedDamaged) {
      // Still damaged after two more jobs: spooling went on without writing a new record over the
      // harmed one.
      EXPECT_EQ(LoadServer(server), ERROR_FILE_CORRUPT);
      EXPECT_EQ(ReadFile(ServerFile()), harmed) << "the damaged record is left for inspection";
      EXPECT_FALSE(GetDefaultPrinterW(name, &size));
      EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT) << "the default is unknown, not forgotten";
    } else {
      EXPECT_EQ(LoadServer(server), ERROR_SUCCESS);
    }
  }
}

TEST(SpoolDamage, ADamagedPrinterRecordIsReportedAndItsJobsKept) {
  AddPrinterNamed(u"Fax");
  const DWORD id = Spool(u"Fax", "queued");
  ASSERT_NE(id, 0u);
  const std::string record = PrinterDir(u"Fax") + "/printer";
  struct Case {
    const char* what;
    void (*harm)(const std::string&);
  };
  const Case cases[] = {
      {"garbage", [](const std::string& f) { WriteFile(f, "garbage"); }},
      {"another printer's name",
       [](const std::string& f) {
         std::string text = ReadFile(f);
         size_t at = text.find("Name=");
         // Puts an X before the stored name, so Name=Fax would become Name=XFax: still readable,
         // but not the printer of this directory. If the key were absent, replace would throw
         // instead of leaving the record unharmed.
         text.replace(at, 5, "Name=X");
         WriteFile(f, text);
       }},
      {"too large", [](const std::string& f) { fs::resize_file(f, kMaxRecordSize + 1); }},
  };
  // Taken before any harm and written back at the end of each case, so every case starts from a
  // sound record.
  const std::string good = ReadFile(record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.harm(record);
    const std::string harmed = ReadFile(record);
    std::u16string n = u"Fax", po = u"USB001", dr = u"Dovecast Fax";
    PRINTER_INFO_2W info{};
    info.pPrinterName = n.data();
    info.pPortName = po.data();
    info.pDriverName = dr.data();
    SetLastError(kSentinel);
    // Taking the unreadable record for a missing one would let this call create a new printer over
    // it and its queue.
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
    Printer p(u"Fax");
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(p.Error(), ERROR_FILE_CORRUPT);
    DWORD needed = 0, count = 0;
    SetLastError(kSentinel);
    // Without a buffer this call fails for sound printers too, with ERROR_INSUFFICIENT_BUFFER;
    // only the error code proves that the damage was noticed.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT) << "a damaged printer does not hide";
    EXPECT_EQ(ReadFile(record), harmed);
    EXPECT_EQ(Data(u"Fax", id), "queued");
    EXPECT_TRUE(fs::exists(PrinterDir(u"Fax") + "/jobs/" + std::to_string(id)));
    WriteFile(record, good);
  }
  Printer p(u"Fax");
  EXPECT_NE(p.get(), nullptr) << "the record put back, the printer is there again with its job";
  DWORD count = 0;
  zu::spool::testing::Jobs(p.get(), 1, count);
  EXPECT_EQ(count, 1u);
}

TEST(SpoolDamage, ADamagedJobRecordIsReportedAndNotReused) {
  AddPrinterNamed(u"Fax");
  const DWORD id = Spool(u"Fax", "queued");
  ASSERT_NE(id, 0u);
  const std::string record = PrinterDir(u"Fax") + "/jobs/" + std::to_string(id);
  WriteFile(record, "garbage");
  Printer p(u"Fax");
  // One bad job does not keep its printer from being opened.
  ASSERT_NE(p.get(), nullptr);
  DWORD needed = 0, count = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(EnumJobsW(p.get(), 0, 10, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT) << "a damaged job does not hide";
  SetLastError(kSentinel);
  EXPECT_FALSE(SetJobW(p.get(), id, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
  Printer admin(u"Fax", PRINTER_ALL_ACCESS);
  ASSERT_NE(admin.get(), nullptr) << admin.Error();
  SetLastError(kSentinel);
  EXPECT_FALSE(SetPrinterW(admin.get(), 0, nullptr, PRINTER_CONTROL_PURGE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT) << "a purge does not sweep what it cannot read";

  // Its identifier stays taken even when the counter comes round to it.
  SaveServer(ServerRecord{u"", id});
  // The counter now points at the damaged job, whose contents no longer tell its number; the
  // spooler has to pass over it all the same.
  const DWORD next = Spool(u"Fax", "next");
  EXPECT_NE(next, 0u);
  EXPECT_NE(next, id);
  EXPECT_EQ(ReadFile(record), "garbage");
  EXPECT_EQ(Data(u"Fax", id), "queued");
}

TEST(SpoolDamage, ADamagedPortRecordIsReportedAndNotReplaced) {
  ASSERT_EQ(AddPort(u"USB001", u""), ERROR_SUCCESS);
  const std::string record = SpoolDir() + "/ports/" + FileNameOf(u"USB001");
  ASSERT_TRUE(fs::exists(record));
  WriteFile(record, "garbage");
  // The same call that succeeded above: an existing but unreadable port is neither accepted as
  // present nor written anew.
  EXPECT_EQ(AddPort(u"USB001", u""), ERROR_FILE_CORRUPT);
  PortRecord port;
  EXPECT_EQ(LoadPort(u"USB001", port), ERROR_FILE_CORRUPT);
  DWORD needed = 0, count = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
  EXPECT_EQ(ReadFile(record), "garbage");
  // A missing port is still just missing.
  EXPECT_EQ(LoadPort(u"USB999", port), ERROR_UNKNOWN_PORT);
}

}  // namespace
