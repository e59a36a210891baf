// The built zu-spool against the spooler calls of this process: what one process sets up or changes, the other
// sees (printer data, jobs and their controls, port monitors and their answers, change notifications).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/Wait.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/BadInputs.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

// Runs the built tool as a child process, makes spooler calls in the test process, and compares
// what the two sides see. ZuSpool returns the exit code and output of one run, and Ok is the short
// form for set-up steps that have to work. Open, Jobs, StartJob and ReadText wrap the calls made
// on this side. Some tests also read or damage the files below the spooler folder directly. This
// constant exists for its initialiser, which installs the per-test set-up before the first test
// runs.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

using Outcome = zu::testing::ToolOutcome;
using zu::testing::ReadWholeFile;

// Does not judge the exit code, so tests can also use it for runs that are meant to fail.
Outcome ZuSpool(std::vector<std::string> args) {
  static const std::string tool = zu::testing::BinaryDir() + "/tools/zu-spool/zu-spool";
  return zu::testing::RunTool(tool, std::move(args));
}

// ASSERT_EQ needs a void function and leaves only this one: after a failed step the calling test
// goes on, with the failure recorded. args must not be empty, as the message reads args[0].
void Ok(const std::vector<std::string>& args) {
  Outcome r = ZuSpool(args);
  ASSERT_EQ(r.exit, 0) << args[0] << ": " << r.err;
}

// The name is copied because OpenPrinterW takes a pointer to writable text. Access 0 means no
// defaults are passed at all. On failure the result is null and the reason is left in
// GetLastError, which ReadText picks up.
HANDLE Open(const std::u16string& name, DWORD access = 0) {
  std::u16string n = name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(n.data(), &h, access ? &defaults : nullptr) ? h : nullptr;
}

// Asks for the size first, then reads. The strings of the job records point into the returned
// buffer, so the caller has to keep it for as long as it uses them. An empty queue succeeds at the
// first call and gives an empty buffer; at most 100 jobs are listed.
std::vector<BYTE> Jobs(HANDLE h, DWORD level, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  if (EnumJobsW(h, 0, 100, level, nullptr, 0, &needed, &count)) return {};
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(EnumJobsW(h, 0, 100, level, buf.data(), needed, &needed, &count)) << GetLastError();
  return buf;
}

// Returns the job identifier, or 0 on failure. The job stays in the spooling state until
// EndDocPrinter is called on the same handle.
DWORD StartJob(HANDLE h, const std::u16string& name) {
  std::u16string d = name;
  DOC_INFO_1W doc{d.data(), nullptr, nullptr};
  return StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
}

// What a two-call reader of one text value of the printer data gets: the answer of the size query, the type,
// and the text (a trailing zero unit dropped).
struct TextRead {
  // Error code of a failed open; the fields below then keep their zeros.
  DWORD open = 0;
  DWORD sizeAnswer = 0;
  DWORD type = 0;
  // In bytes, including a terminating zero if one is stored.
  DWORD needed = 0;
  std::u16string text;
};

// Only REG_SZ is read in full. For other types the size query alone fills type and needed, and
// text stays empty, which is what the table of the first test expects.
TextRead ReadText(const std::u16string& printer, const std::u16string& key, const std::u16string& value) {
  TextRead r;
  HANDLE h = Open(printer);
  if (!h) {
    r.open = GetLastError();
    return r;
  }
  r.sizeAnswer = GetPrinterDataExW(h, key.c_str(), value.c_str(), &r.type, nullptr, 0, &r.needed);
  // For a value that exists, a query without a buffer is answered with ERROR_MORE_DATA, so this is
  // the normal path and not a failure.
  if (r.sizeAnswer == ERROR_MORE_DATA && r.type == REG_SZ) {
    std::vector<BYTE> buf(r.needed);
    EXPECT_EQ(GetPrinterDataExW(h, key.c_str(), value.c_str(), &r.type, buf.data(), r.needed, &r.needed), 0u);
    // The length comes from the byte count and not from a search for a zero, since the value may
    // be stored without one: 20 bytes give the 10 units of "Corvo 9000".
    r.text.assign(reinterpret_cast<const char16_t*>(buf.data()), r.needed / 2);
    if (!r.text.empty() && r.text.back() == u'\0') r.text.pop_back();
  }
  ClosePrinter(h);
  return r;
}

// The byte counts show how each value was stored. "Tonerra" is 7 units and a zero, 16 bytes;
// "Corvo 9000" without its zero is 20; the list a, b is two items with a zero each and a closing
// zero, 5 units or 10 bytes.
TEST(ZuSpool, PrinterDataSetByTheToolIsReadInAnotherProcess) {
  Ok({"add-printer", "Fax", "--driver", "Dovecast Fax", "--port", "USB001"});
  Ok({"set-data", "Fax", "PrinterDriverData", "DeviceType", "REG_SZ", "Tonerra"});
  Ok({"set-data", "Fax", "PrinterDriverData", "PrintModelName", "REG_SZ", "Corvo 9000", "--no-terminator"});
  Ok({"set-data", "Fax", "PrinterDriverData", "Empty", "REG_SZ", ""});
  Ok({"set-data", "Fax", "PrinterDriverData", "Retries", "REG_DWORD", "3"});
  Ok({"set-data", "Fax", "PrinterDriverData", "Blob", "REG_BINARY", "01ff"});
  Ok({"set-data", "Fax", "PrinterDriverData", "List", "REG_MULTI_SZ", "a", "b"});
  Ok({"set-data", "Fax", "PnPData", "DeviceInstanceId", "REG_SZ", "USBPRINT\\CORVO9000\\7&1"});
  struct Case {
    const char* what;
    const char16_t* printer;
    const char16_t* key;
    const char16_t* value;
    // When open is an error the other three are 0, because ReadText stops there. The row that
    // opens "fax" also checks that printer names match regardless of case.
    DWORD open, sizeAnswer, type, needed;
    std::u16string text;
  } cases[] = {
      {"with terminator", u"Fax", u"PrinterDriverData", u"DeviceType", 0, ERROR_MORE_DATA, REG_SZ, 16, u"Tonerra"},
      {"without terminator", u"Fax", u"PrinterDriverData", u"PrintModelName", 0, ERROR_MORE_DATA, REG_SZ, 20,
       u"Corvo 9000"},
      {"empty", u"Fax", u"PrinterDriverData", u"Empty", 0, ERROR_MORE_DATA, REG_SZ, 2, u""},
      {"missing", u"Fax", u"PrinterDriverData", u"KeepJobFiles", 0, ERROR_FILE_NOT_FOUND, 0, 0, u""},
      {"number", u"Fax", u"PrinterDriverData", u"Retries", 0, ERROR_MORE_DATA, REG_DWORD, 4, u""},
      {"bytes", u"Fax", u"PrinterDriverData", u"Blob", 0, ERROR_MORE_DATA, REG_BINARY, 2, u""},
      {"list", u"Fax", u"PrinterDriverData", u"List", 0, ERROR_MORE_DATA, REG_MULTI_SZ, 10, u""},
      {"plug and play data", u"fax", u"PnPData", u"DeviceInstanceId", 0, ERROR_MORE_DATA, REG_SZ, 46,
       u"USBPRINT\\CORVO9000\\7&1"},
      {"missing printer", u"Nope", u"PrinterDriverData", u"DeviceType", ERROR_INVALID_PRINTER_NAME, 0, 0, 0, u""},
  };
  for (const auto& c : cases) {
    TextRead r = ReadText(c.printer, c.key, c.value);
    EXPECT_EQ(r.open, c.open) << c.what;
    EXPECT_EQ(r.sizeAnswer, c.sizeAnswer) << c.what;
    EXPECT_EQ(r.type, c.type) << c.what;
    EXPECT_EQ(r.needed, c.needed) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
  }
  // Comes after the table, since from here on this process may not read the data any more. The
  // handle still opens; only the data call is refused.
  Ok({"restrict", "Fax", "data"});
  TextRead denied = ReadText(u"Fax", u"PrinterDriverData", u"DeviceType");
  EXPECT_EQ(denied.open, 0u) << "the printer still opens";
  EXPECT_EQ(denied.sizeAnswer, ERROR_ACCESS_DENIED);
  Outcome get = ZuSpool({"get-data", "Fax", "PrinterDriverData", "DeviceType"});
  EXPECT_EQ(get.exit, 0) << "the tool reads as the administrator: " << get.err;
  // The line end is added by the tool and is not part of the stored value.
  EXPECT_EQ(get.out, "Tonerra\n");
}

// Uses one job that this process is still writing and one that the tool has spooled completely.
// The first is started before the other, so it is entry 0 and the tool's job is entry 1 in the
// lists below.
TEST(ZuSpool, JobsCrossBetweenProcessesAndNeverMix) {
  Ok({"add-printer", "Fax", "--driver", "Dovecast Fax", "--port", "USB001"});
  Ok({"add-printer", "Other", "--driver", "Dovecast Fax", "--port", "USB002"});
  HANDLE fax = Open(u"Fax");
  ASSERT_NE(fax, nullptr);
  DWORD here = StartJob(fax, u"Started here");
  ASSERT_NE(here, 0u);
  Outcome jobs = ZuSpool({"jobs", "Fax"});
  ASSERT_EQ(jobs.exit, 0) << jobs.err;
  // rfind with position 0 is a test for the start of the text; what follows the third tab is left
  // open.
  EXPECT_EQ(jobs.out.rfind(std::to_string(here) + "\tspooling\tStarted here\t", 0), 0u) << jobs.out;
  EXPECT_EQ(ZuSpool({"jobs", "Other"}).out, "") << "the other printer's queue is empty";

  std::string file = zu::testing::MakeTempDir("print") + "/page.raw";
  // The temporary stream closes at the end of the statement, so the 8 bytes are in the file before
  // the tool opens it.
  std::ofstream(file, std::ios::binary) << "RAW DATA";
  Outcome printed = ZuSpool({"print", "Fax", file, "--document", "From the tool"});
  ASSERT_EQ(printed.exit, 0) << printed.err;
  // stoul stops at the first character that is not a digit, so a line end after the identifier
  // does no harm.
  DWORD there = static_cast<DWORD>(std::stoul(printed.out));
  DWORD count = 0;
  std::vector<BYTE> one = Jobs(fax, 1, count);
  // An assertion and not an expectation, because the lines below read entry 1.
  ASSERT_EQ(count, 2u);
  auto* j1 = reinterpret_cast<JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1[1].JobId, there);
  EXPECT_EQ(std::u16string(j1[1].pDocument), u"From the tool");
  // No flag set: the job is completely spooled and nothing holds or deletes it.
  EXPECT_EQ(j1[1].Status, 0u);
  std::vector<BYTE> two = Jobs(fax, 2, count);
  auto* j2 = reinterpret_cast<JOB_INFO_2W*>(two.data());
  ASSERT_EQ(count, 2u);
  // The length of "RAW DATA" as spooled, which shows that the tool added nothing to the file.
  EXPECT_EQ(j2[1].Size, 8u);
  ASSERT_NE(j2[1].pDevMode, nullptr);
  EXPECT_EQ(std::u16string(j2[1].pDevMode->dmDeviceName), u"Fax");
  HANDLE other = Open(u"Other");
  // The buffer is not needed; the call is made for the count it sets.
  Jobs(other, 1, count);
  EXPECT_EQ(count, 0u);

  // The print path's cancellation, driven from the other process, as this one sees it.
  HANDLE watch = FindFirstPrinterChangeNotification(fax, PRINTER_CHANGE_JOB, 0, nullptr);
  ASSERT_NE(watch, INVALID_HANDLE_VALUE);
  Ok({"pause", "Fax"});
  Ok({"pause-job", "Fax", std::to_string(there)});
  // The watch was opened before the commands ran, as it reports only later changes. It is for job
  // changes, so pause-job is the step that has to signal it. The 10 seconds are an upper limit;
  // the wait ends with the signal.
  EXPECT_EQ(WaitForSingleObject(watch, 10000), WAIT_OBJECT_0) << "a change in another process signals the watch";
  std::vector<BYTE> paused = Jobs(fax, 1, count);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(paused.data())[1].Status, JOB_STATUS_PAUSED);
  // This job is complete, so it goes at once. The next one is still being written by this process
  // and can only be marked.
  Ok({"delete-job", "Fax", std::to_string(there)});
  Ok({"cancel-job", "Fax", std::to_string(here)});
  Ok({"resume", "Fax"});
  std::vector<BYTE> left = Jobs(fax, 1, count);
  ASSERT_EQ(count, 1u) << "the spooled job went, the one still written here is marked";
  // Both flags together: the writer has not finished, and the job is to go when it does.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(left.data())->Status, JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
  // Ending the document is what lets the marked job go, so the queue is empty afterwards.
  ASSERT_TRUE(EndDocPrinter(fax));
  Jobs(fax, 1, count);
  EXPECT_EQ(count, 0u);
  Outcome show = ZuSpool({"show", "Fax"});
  // "ready" has to begin right after the first tab behind "port", so the state is checked at its
  // place in the output and not just anywhere. It also shows that resume undid the pause.
  EXPECT_EQ(show.out.find("ready"), show.out.find('\t', show.out.find("port")) + 1) << show.out;
  FindClosePrinterChangeNotification(watch);
  ClosePrinter(fax);
  ClosePrinter(other);
}

// Answers set with set-xcv come back through XcvDataW. Two results are kept apart all through: the
// return value says whether the call went through, status is what the monitor answered.
TEST(ZuSpool, PortMonitorsAndTheirAnswers) {
  Ok({"add-monitor", "WSD Port Monitor", "--dll", "WSDMon.dll"});
  Ok({"add-port", "WSD-9f2a", "--monitor", "WSD Port Monitor"});
  Ok({"add-port", "USB001"});
  Ok({"set-xcv", "WSD Port Monitor", "IsCorvoDiscoPort", "--dword", "1"});
  Ok({"set-xcv", "WSD Port Monitor", "GetSerialNumber", "--text", "CN12345"});
  Ok({"set-xcv", "WSD Port Monitor", "DeletePort", "--status", "170"});

  DWORD needed = 0, count = 0;
  // With no buffer the call has to fail, as two ports exist; it leaves the size in needed.
  ASSERT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buf.data(), needed, &needed, &count));
  auto* ports = reinterpret_cast<PORT_INFO_2W*>(buf.data());
  ASSERT_EQ(count, 2u);
  // USB001 is entry 0 although it was added second, so the list is not in the order of adding.
  EXPECT_EQ(ports[0].pMonitorName, nullptr) << "USB001 has no monitor";
  EXPECT_EQ(std::u16string(ports[1].pMonitorName), u"WSD Port Monitor");

  // The port was added as "WSD-9f2a"; the other spelling checks that case is ignored. This open
  // asks for administrator access on the port.
  HANDLE xcv = Open(u",XcvPort wsd-9F2A", SERVER_ACCESS_ADMINISTER);
  ASSERT_NE(xcv, nullptr) << GetLastError();
  // status starts with a value no answer here uses, so the 0 below must have been written by the
  // call.
  DWORD answer = 0, status = 0xdead;
  ASSERT_TRUE(XcvDataW(xcv, u"IsCorvoDiscoPort", nullptr, 0, reinterpret_cast<BYTE*>(&answer), 4, &needed, &status));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(answer, 1u);
  ASSERT_TRUE(XcvDataW(xcv, u"GetSerialNumber", nullptr, 0, nullptr, 0, &needed, &status));
  // A buffer that is too small shows up in status while the call itself returns true. The size
  // needed is 16: 7 characters and a zero, two bytes each.
  EXPECT_EQ(status, ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(needed, 16u);
  std::vector<BYTE> serial(needed);
  ASSERT_TRUE(XcvDataW(xcv, u"GetSerialNumber", nullptr, 0, serial.data(), needed, &needed, &status));
  // Read up to the terminating zero, which --text stores along with the text.
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(serial.data())), u"CN12345");
  ASSERT_TRUE(XcvDataW(xcv, u"DeletePort", nullptr, 0, nullptr, 0, &needed, &status));
  // The number given with --status comes back unchanged, without any output bytes.
  EXPECT_EQ(status, 170u);
  ClosePrinter(xcv);
  Outcome list = ZuSpool({"list-ports"});
  // Each line ends with the description field, empty here, hence the tab before the line end.
  EXPECT_EQ(list.out, "USB001\t(no monitor)\t\nWSD-9f2a\tWSD Port Monitor\t\n");
}

// Two queued jobs, then the server record overwritten with garbage (once) or deleted (once): the next job gets an
// identifier of its own, the queued jobs and their data stay, and the damage is reported.
TEST(ZuSpool, ADamagedOrMissingServerRecordNeverReusesAJobId) {
  const std::string server = zu::testing::Root() + "/spooler/server";
  for (bool garbage : {true, false}) {
    SCOPED_TRACE(garbage ? "garbage" : "deleted");
    // Both rounds run inside one test, so the folder is cleared by hand; otherwise the second
    // would start with the printer and jobs of the first.
    std::filesystem::remove_all(zu::testing::Root() + "/spooler");
    Ok({"add-printer", "Fax", "--driver", "Dovecast Fax", "--port", "USB001"});
    // Gives the server record something to lose; the end of the round asks for it again.
    Ok({"set-default", "Fax"});
    const std::string dir = zu::testing::MakeTempDir("pages");
    std::vector<std::string> ids;
    for (const char* data : {"one", "two"}) {
      // Each file is named after its content, which the check of the spooled data relies on
      // further down.
      std::ofstream(dir + "/" + data, std::ios::binary) << data;
      Outcome r = ZuSpool({"print", "Fax", dir + "/" + data});
      ASSERT_EQ(r.exit, 0) << r.err;
      // Kept as printed, line end included; that is enough to compare them and stoul copes with it
      // later.
      ids.push_back(r.out);
    }
    // The record is damaged only after two jobs are queued, so an identifier counter that started
    // again would collide with one of theirs.
    if (garbage)
      std::ofstream(server, std::ios::binary | std::ios::trunc) << "\x7f garbage";
    else
      std::filesystem::remove(server);
    std::ofstream(dir + "/three", std::ios::binary) << "three";
    Outcome third = ZuSpool({"print", "Fax", dir + "/three"});
    ASSERT_EQ(third.exit, 0) << third.err;
    ids.push_back(third.out);
    // A set drops duplicates, so size 3 means that no two identifiers are equal.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u) << ids[0] << ids[1] << ids[2];
    // Compared with garbage and not just expected: the warning has to appear for the overwritten
    // record and must not appear for the deleted one.
    EXPECT_EQ(third.err.find("warning: the spooler's server record") != std::string::npos, garbage) << third.err;
    Outcome jobs = ZuSpool({"jobs", "Fax"});
    EXPECT_EQ(jobs.exit, 0) << jobs.err;
    // One line per job, so the line ends count the queue.
    EXPECT_EQ(std::count(jobs.out.begin(), jobs.out.end(), '\n'), 3) << jobs.out;
    const char* data[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      DWORD id = static_cast<DWORD>(std::stoul(ids[i]));
      // The data file is named after the identifier in decimal, in a folder with the printer name
      // in capitals. Going through stoul and to_string drops the line end the tool printed.
      EXPECT_EQ(ReadWholeFile(zu::testing::Root() + "/spooler/printers/FAX/jobs/" + std::to_string(id) + ".spl"),
                data[i]);
    }
    Outcome def = ZuSpool({"get-default"});
    // Only the damaged record has a required answer here; after a deletion the result is left
    // open.
    if (garbage) {
      EXPECT_EQ(def.exit, 1);
      EXPECT_NE(def.err.find("damaged"), std::string::npos) << def.err;
    }
  }
}

// A damaged printer record, then add-printer of that name: a clear error, the queued jobs and their data kept.
TEST(ZuSpool, ADamagedPrinterRecordIsNotReplaced) {
  Ok({"add-printer", "Fax", "--driver", "Dovecast Fax", "--port", "USB001"});
  const std::string page = zu::testing::MakeTempDir("page") + "/page";
  std::ofstream(page, std::ios::binary) << "kept";
  Outcome printed = ZuSpool({"print", "Fax", page});
  ASSERT_EQ(printed.exit, 0) << printed.err;
  const std::string folder = zu::testing::Root() + "/spooler/printers/FAX";
  const std::string spool = folder + "/jobs/" + std::to_string(std::stoul(printed.out)) + ".spl";
  // Damaged after the job was queued, so there is something that a careless replacement could
  // lose.
  std::ofstream(folder + "/printer", std::ios::binary | std::ios::trunc) << "garbage";
  // add-printer gets the same arguments that worked at the start, so the record is the only thing
  // left for it to fail on. The two listing commands have to report the damage as well.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"add-printer", "Fax", "--driver", "Dovecast Fax", "--port", "USB001"},
                                             {"jobs", "Fax"},
                                             {"list-printers"}}) {
    Outcome r = ZuSpool(args);
    EXPECT_EQ(r.exit, 1) << args[0];
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << args[0] << ": " << r.err;
  }
  // The garbage has to be there byte for byte: none of the three commands may have rewritten the
  // record.
  EXPECT_EQ(ReadWholeFile(folder + "/printer"), "garbage");
  EXPECT_EQ(ReadWholeFile(spool), "kept");
}

// 2 is for arguments the tool refuses itself, 1 for a command that failed. The rows run before any
// printer exists, and some rely on it: "Nope" is missing, yet a bad type is what gets reported, so
// the type is checked before the printer.
TEST(ZuSpool, ExitCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
    const char* err;  // part of the message
  } cases[] = {
      {"no command", {}, 2, "no command"},
      {"unknown command", {"frobnicate"}, 2, "bad arguments"},
      {"missing argument", {"show"}, 2, "bad arguments"},
      {"unknown option", {"add-printer", "Fax", "--colour", "x"}, 2, "unknown or incomplete option"},
      {"bad job identifier", {"pause-job", "Fax", "x1"}, 2, "bad job identifier"},
      {"printer without driver", {"add-printer", "Fax", "--port", "USB001"}, 1, "--driver"},
      {"missing printer", {"show", "Nope"}, 1, "no such printer"},
      {"bad name", {"add-printer", "\\\\server\\queue", "--driver", "D", "--port", "P"}, 1, "error 1801"},
      {"bad type", {"set-data", "Nope", "K", "V", "REG_FANCY", "x"}, 1, "unknown type"},
      {"no terminator on a number",
       {"set-data", "Nope", "K", "V", "REG_DWORD", "1", "--no-terminator"},
       1,
       "--no-terminator"},
      {"no default", {"get-default"}, 1, "error 2"},
  };
  for (const auto& c : cases) {
    Outcome r = ZuSpool(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
  }
  // Comes after the table, whose last row needs a spooler without a default printer. The
  // attributes also try a hexadecimal number.
  Ok({"add-printer", "Fax", "--driver", "D", "--port", "P", "--attributes", "0x4000"});
  Ok({"set-default", "fax"});
  // Set as "fax" but printed as "Fax": the answer has the spelling the printer was added with.
  EXPECT_EQ(ZuSpool({"get-default"}).out, "Fax\n");
  EXPECT_EQ(ZuSpool({"--help"}).exit, 0);
}

// As lp: a file that is missing, a directory, empty or unreadable is no job, and says why; any bytes are RAW data.
TEST(ZuSpool, PrintTakesTheBadInputTable) {
  Ok({"add-printer", "Bad Inputs", "--driver", "D", "--port", "P"});
  for (const zu::testing::BadInput& bad : zu::testing::MakeBadInputs()) {
    SCOPED_TRACE(bad.what);
    const Outcome r = zu::testing::RunToolWithoutOverride(zu::testing::BinaryDir() + "/tools/zu-spool/zu-spool",
                                                          {"print", "Bad Inputs", bad.path});
    // An empty text in the table marks an input that is acceptable, so it has to be spooled.
    if (!*bad.says) {
      EXPECT_EQ(r.exit, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.exit, 1);
    // The path and the reason have to stand together in the message, right after the name of the
    // tool.
    EXPECT_NE(r.err.find("zu-spool: " + bad.path + " " + bad.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": nothing spooled"), std::string::npos) << r.err;
  }
  const std::string jobs = ZuSpool({"jobs", "Bad Inputs"}).out;
  // Exactly one line shows two things: the accepted input became a job, and none of the refused
  // ones left a job behind.
  EXPECT_EQ(std::count(jobs.begin(), jobs.end(), '\n'), 1) << "the garbage only: " << jobs;
}

}  // namespace
