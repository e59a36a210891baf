// The document events against the simulated spooler: a printer context whose document is recorded as the
// application host records it, the settings escape read back from the spooled job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <thread>

#include "foundation/winapi/KernelApi.h"
#include "platform/base/Utf.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/oemui/ScriptedDialogLauncher.h"
#include "printpath/oemui/SendDialogLauncher.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "senddialog/launcher/NumberRule.h"
#include "sim/app-host/StreamRecorder.h"
#include "sim/spooljob/SpoolStream.h"

namespace {

// The call runs while the program's globals are initialised, before the tests start. The constant
// exists only to give that call a place at namespace scope.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;

// The fake launcher: what it was handed and what it answers.
struct LauncherScript {
  int calls = 0;
  std::u16string printer;
  // Read at the moment the launcher runs, so a test sets it before the Start() it is meant for.
  std::u16string number = u"5551234";
  INT result = 0;
} g_launcher;

// Fills the record even when result is a failure, and leaves m_bJobCancel alone. A cancel flag
// seen in a spooled record therefore came from the code that called the launcher, not from here.
INT FakeLauncher(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  ++g_launcher.calls;
  g_launcher.printer = wsPrinterName;
  settings.m_vRecipients.resize(1);
  settings.m_vRecipients[0].m_wsFaxNumber = g_launcher.number;
  settings.m_vRecipients[0].m_nStatus = 1;
  settings.m_dwCreationTick = 1234;
  return g_launcher.result;
}

struct Escape {
  uint32_t code;
  std::vector<BYTE> bytes;
};

// One document on a printer context, its events sent as the application host sends them.
class Document {
 public:
  // OpenPrinterW takes a non-const name, hence the local copy. The checks are EXPECT because
  // ASSERT returns from the function, which gtest does not support in a constructor; after a
  // failure the object still exists with null handles.
  Document(IPrintOemUI2* ui, const std::u16string& printer, DEVMODEW* devMode = nullptr) : m_ui(ui), m_name(printer) {
    std::u16string name = printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
    m_dc = CreateDCW(nullptr, printer.c_str(), nullptr, devMode);
    EXPECT_NE(m_dc, nullptr) << GetLastError();
  }
  // Does not end the document: a test that leaves early on an ASSERT never sends the end event for
  // its job.
  ~Document() {
    DeleteDC(m_dc);
    ClosePrinter(m_printer);
  }
  // StartDocW must come first, since its return value is the job id that the event carries. On
  // failure it returns zero or less; the cast back to int keeps a -1 negative, so the check
  // catches it. ASSERT leaves only this method, and the calling test goes on.
  void Start(const std::u16string& document = u"Report.doc") {
    DOCINFOW di{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    m_job = static_cast<DWORD>(StartDocW(m_dc, &di));
    ASSERT_GT(static_cast<int>(m_job), 0);
    Event(DOCUMENTEVENT_STARTDOCPOST, sizeof m_job, &m_job);
  }
  void Reset() {
    // On success ResetDCW returns the very handle it was given, so m_dc stays valid and needs no
    // reassignment.
    ASSERT_EQ(ResetDCW(m_dc, nullptr), m_dc);
    Event(DOCUMENTEVENT_RESETDCPOST);
  }
  void End() {
    ASSERT_GT(EndDoc(m_dc), 0);
    Event(DOCUMENTEVENT_ENDDOCPOST);
  }
  // Result starts at 0, so the comparison also proves that the plug-in wrote its answer. Both the
  // HRESULT and the event result have to report success.
  void Event(INT event, ULONG cbIn = 0, PVOID pvIn = nullptr) {
    INT result = 0;
    EXPECT_EQ(m_ui->DocumentEvent(m_printer, m_dc, event, cbIn, pvIn, 0, nullptr, &result), S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  }
  // Works while the document is still open, which lets a test look at the job between two events.
  // It needs the job id from Start().
  std::vector<Escape> Escapes() const {
    std::vector<BYTE> data;
    EXPECT_EQ(zu::spool::ReadSpoolData(m_name, m_job, data), ERROR_SUCCESS);
    std::vector<zu::spooljob::Record> records;
    std::string error;
    zu::spooljob::Read(data, records, error);
    std::vector<Escape> escapes;
    // Stream order is kept: index 0 is the escape of the start event and index 1 the one sent
    // after a reset.
    for (const auto& r : records)
      if (r.kind == zu::spooljob::RecordKind::Escape) escapes.push_back({r.escape, r.bytes});
    return escapes;
  }
  DWORD Job() const { return m_job; }

 private:
  IPrintOemUI2* m_ui;
  std::u16string m_name;
  HANDLE m_printer = nullptr;
  HDC m_dc = nullptr;
  DWORD m_job = 0;
};

// Rebuilds UTF-16 units from little-endian byte pairs up to the first zero unit: 0x46 0x00 gives
// 0x0046, 'F'. The bound i + 1 < size skips an odd last byte, so the longer escape after a reset,
// 2n + 3 bytes, decodes to the same text as the first one of 2n + 2.
CDovecastSettingsInfo RecordOf(const std::vector<BYTE>& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  CDovecastSettingsInfo settings;
  EXPECT_TRUE(settings.Deserialize(text));
  return settings;
}

void SetPrinterText(const std::u16string& printer, const std::u16string& key, const std::u16string& value,
                    const std::u16string& text) {
  // The + 1 takes the terminating null along, as a REG_SZ value expects: "Tonerra" is 7 characters
  // and becomes 16 bytes.
  std::vector<BYTE> data(reinterpret_cast<const BYTE*>(text.c_str()),
                         reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
  ASSERT_EQ(zu::spool::SetPrinterData(printer, key, value, REG_SZ, data), ERROR_SUCCESS);
}

class DocumentEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A script left in the environment would win over the installed fake, and the launcher counts
    // would stay at 0.
    unsetenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable);
    g_launcher = LauncherScript{};
    ZuDovecastBusinessLogicLib::SetSendDialogLauncher(&FakeLauncher);
    zu::apphost::InstallStreamRecorder();
    // Each Document opens its queue by this name, so the printer has to exist before a test body
    // runs.
    zu::spool::testing::AddPrinterNamed(u"Fax");
    // Kept as IOemUI because the tests also call ProcessFaxJobSettingsCache directly; Document
    // needs only the IPrintOemUI2 part. The pointer owns one reference, which TearDown releases.
    m_ui = static_cast<IOemUI*>(static_cast<IPrintOemUI2*>(CreateOemUIObject()));
  }
  void TearDown() override {
    m_ui->Release();
    ZuDovecastBusinessLogicLib::SetSendDialogLauncher(nullptr);
  }
  std::string Cache(DWORD job, const std::u16string& printer = u"Fax") {
    std::string bytes = "untouched";
    return m_ui->ProcessFaxJobSettingsCache(2, printer, job, bytes) == 1 ? bytes : std::string("<none>");
  }
  IOemUI* m_ui = nullptr;
};

TEST_F(DocumentEventTest, TheEscapeEqualsTheCacheAndIsSentAgainAfterAReset) {
  Document doc(m_ui, u"Fax");
  doc.Start();
  const std::vector<Escape> first = doc.Escapes();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].code, 102451u);
  const std::string cache = Cache(doc.Job());
  EXPECT_EQ(std::string(first[0].bytes.begin(), first[0].bytes.end()), cache) << "the cache as it stands";
  const CDovecastSettingsInfo sent = RecordOf(first[0].bytes);
  std::u16string text;
  // Serialising the decoded record again gives n, the text length that both size checks below rest
  // on.
  sent.Serialize(text);
  EXPECT_EQ(first[0].bytes.size(), (text.size() + 1) * 2) << "(n + 1) x 2 bytes";
  // The fake launcher sets neither the job id nor the printer and document names, so these values
  // show what the start event adds itself.
  EXPECT_EQ(sent.m_dwJobId, doc.Job());
  EXPECT_EQ(sent.m_wsPrinterName, u"Fax");
  EXPECT_EQ(sent.m_wsDocumentName, u"Report.doc");
  EXPECT_EQ(sent.m_vRecipients.at(0).m_wsFaxNumber, u"5551234");
  EXPECT_EQ(sent.m_bJobCancel, 0);
  EXPECT_EQ(g_launcher.printer, u"Fax");

  doc.Reset();
  const std::vector<Escape> both = doc.Escapes();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].code, 102451u);
  // One byte more than the first escape: with n = 10 the first has 22 bytes and this one 23. The
  // size has to be asserted before std::equal, which walks the second buffer by the length of the
  // first. The extra byte is checked to be zero.
  ASSERT_EQ(both[1].bytes.size(), text.size() * 2 + 3) << "2n + 3 bytes";
  EXPECT_TRUE(std::equal(first[0].bytes.begin(), first[0].bytes.end(), both[1].bytes.begin()));
  EXPECT_EQ(both[1].bytes.back(), 0);

  doc.End();
  EXPECT_EQ(Cache(doc.Job()), "<none>") << "deleted at the end";
  EXPECT_EQ(g_launcher.calls, 1);
}

// Both documents start before either is reset. Were the settings kept once per queue or per
// plug-in object, the reset of A would send 222, the number launched last.
TEST_F(DocumentEventTest, TwoDocumentsOnOneQueueEachSendTheirOwnSettings) {
  Document a(m_ui, u"Fax"), b(m_ui, u"Fax");
  g_launcher.number = u"111";
  a.Start(u"A");
  g_launcher.number = u"222";
  b.Start(u"B");
  a.Reset();
  b.Reset();
  const std::vector<Escape> ea = a.Escapes(), eb = b.Escapes();
  ASSERT_EQ(ea.size(), 2u);
  ASSERT_EQ(eb.size(), 2u);
  EXPECT_EQ(RecordOf(ea[1].bytes).m_vRecipients.at(0).m_wsFaxNumber, u"111");
  EXPECT_EQ(RecordOf(eb[1].bytes).m_vRecipients.at(0).m_wsFaxNumber, u"222");
  a.End();
  EXPECT_NE(Cache(b.Job()), "<none>") << "the other document keeps its cache";
  b.End();
}

TEST_F(DocumentEventTest, ACacheOfAnotherJobIsNotSent) {
  Document doc(m_ui, u"Fax");
  doc.Start();
  // Another job's text under this document's name (a stale or planted file).
  CDovecastSettingsInfo other;
  // Only the job id inside the record is wrong; the file name belongs to this document. The reset
  // has to compare the id in the text with its own job, and the escape count staying at 1 shows
  // that nothing was sent.
  other.m_dwJobId = doc.Job() + 1;
  std::u16string text;
  other.Serialize(text);
  // Same layout as the escape: two bytes per character plus the terminating null.
  std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
  ASSERT_EQ(m_ui->ProcessFaxJobSettingsCache(1, u"Fax", doc.Job(), bytes), 1);
  doc.Reset();
  EXPECT_EQ(doc.Escapes().size(), 1u);
  doc.End();
}

TEST_F(DocumentEventTest, ALauncherFailureCancelsTheJobAndStillSendsTheSettings) {
  // Set before Start(), because the launcher runs inside the start event.
  g_launcher.result = static_cast<INT>(E_FAIL);
  Document doc(m_ui, u"Fax");
  doc.Start();
  const std::vector<Escape> escapes = doc.Escapes();
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(RecordOf(escapes[0].bytes).m_bJobCancel, 1);
  EXPECT_NE(Cache(doc.Job()), "<none>");
  doc.End();
}

TEST_F(DocumentEventTest, CancelJobForTestingShowsNoDialogAndKeepsTheCache) {
  const std::u16string node = u"USBPRINT\\CorvoFax\\7&1&0&USB001";
  // Links the queue to its device node. The event reaches the parameter set on the next line only
  // through this instance id, so both entries are needed.
  SetPrinterText(u"Fax", u"PnPData", u"DeviceInstanceId", node);
  ASSERT_EQ(zu::devtree::SetDeviceParameter(node, u"CancelJobForTesting", u"1"), 0u);
  Document doc(m_ui, u"Fax");
  doc.Start();
  EXPECT_EQ(g_launcher.calls, 0);
  const std::vector<Escape> escapes = doc.Escapes();
  ASSERT_EQ(escapes.size(), 1u);
  const CDovecastSettingsInfo sent = RecordOf(escapes[0].bytes);
  EXPECT_EQ(sent.m_bJobCancel, 1);
  // No launcher ran, so nobody added a recipient, yet the record is still sent and cached with the
  // cancel flag set.
  EXPECT_TRUE(sent.m_vRecipients.empty());
  EXPECT_NE(Cache(doc.Job()), "<none>");
  doc.End();
}

// A message wait that fails while the dialog still runs.
class FailingMessageWait : public ZuWinApi::CKernelApi {
 public:
  // Fails at once, long before the launcher is done. The other kernel calls keep the behaviour of
  // CKernelApi, so this wait is the only thing that changes.
  DWORD MsgWaitForMultipleObjectsEx(DWORD, const HANDLE*, DWORD, DWORD, DWORD) override {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
};

// The delay makes the order certain enough to test: the wait has failed before the recipient is
// written. A start event that did not go on waiting would spool a record without recipients.
INT SlowLauncher(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  // Still at work when the printing thread's wait fails.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return FakeLauncher(wsPrinterName, settings);
}

TEST_F(DocumentEventTest, AFailedMessageWaitStillWaitsForTheDialogsRecord) {
  ZuDovecastBusinessLogicLib::SetSendDialogLauncher(&SlowLauncher);
  FailingMessageWait failing;
  ZuWinApi::IKernelApi* const previous = ZuWinApi::g_pKernelApi;
  // The replacement is global, so it covers Start() alone and is taken back before the local
  // object dies. An ASSERT failing inside Start() returns only from there, and the restore below
  // still runs.
  ZuWinApi::g_pKernelApi = &failing;
  Document doc(m_ui, u"Fax");
  doc.Start();
  ZuWinApi::g_pKernelApi = previous;
  const std::vector<Escape> escapes = doc.Escapes();
  ASSERT_EQ(escapes.size(), 1u);
  const CDovecastSettingsInfo sent = RecordOf(escapes[0].bytes);
  // A failed wait does not count as a failed launcher, which would have set this flag to 1.
  EXPECT_EQ(sent.m_bJobCancel, 0);
  ASSERT_EQ(sent.m_vRecipients.size(), 1u) << "the record as the dialog left it";
  EXPECT_EQ(sent.m_vRecipients[0].m_wsFaxNumber, u"5551234");
  doc.End();
}

TEST_F(DocumentEventTest, PaperSizeBecomesTheMediaSize) {
  const struct {
    SHORT paper;
    INT media;
  } cases[] = {{DMPAPER_LETTER, 0}, {DMPAPER_A4, 1}, {DMPAPER_LEGAL, 2}, {8 /* A3 */, 0}};
  for (const auto& c : cases) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = 0x0401;
    // dmPaperSize counts only when its bit is set in dmFields. A3 has no media size of its own in
    // this table and gives 0, the same as Letter.
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = c.paper;
    Document doc(m_ui, u"Fax", &dm);
    doc.Start();
    const std::vector<Escape> escapes = doc.Escapes();
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(RecordOf(escapes[0].bytes).m_nMediaSize, c.media) << "paper " << c.paper;
    doc.End();
  }
}

TEST_F(DocumentEventTest, TonerraQueuesClearTheDeviceFlag) {
  SetPrinterText(u"Fax", u"PrinterDriverData", u"DeviceType", u"Tonerra");
  Document doc(m_ui, u"Fax");
  doc.Start();
  // The temporary vector lives until the end of the full expression and RecordOf returns a copy,
  // so nothing dangles. If no escape was sent, at(0) throws and fails the test instead of reading
  // past the end.
  const CDovecastSettingsInfo sent = RecordOf(doc.Escapes().at(0).bytes);
  EXPECT_EQ(sent.m_wsDeviceType, u"Tonerra");
  EXPECT_EQ(sent.m_nDeviceFlag, 0);
  doc.End();
}

TEST_F(DocumentEventTest, QueryFilterNamesFourEvents) {
  // DOCEVENT_FILTER already holds one array element, so three more DWORDs make room for four
  // events. The first call claims only 3: it still succeeds and reports 4 needed, but returns 0
  // and writes no entry, not even the three that would fit. The second call claims exactly 4 and
  // gets them all.
  std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + 3 * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cElementsAllocated = 3;
  INT result = 0;
  EXPECT_EQ(m_ui->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, 0, filter, &result), S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(filter->cElementsNeeded, 4u);
  EXPECT_EQ(filter->cElementsReturned, 0u);
  EXPECT_EQ(filter->aDocEventCall[0], 0u);
  filter->cElementsAllocated = 4;
  EXPECT_EQ(m_ui->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, 0, filter, &result), S_OK);
  EXPECT_EQ(filter->cElementsReturned, 4u);
  const DWORD expected[4] = {1, 13, 4, 12};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(filter->aDocEventCall[i], expected[i]) << i;
}

TEST_F(DocumentEventTest, WithoutPrinterInformationAnEventDoesNothing) {
  INT result = 0;
  DWORD job = 1;
  // The test never opened this handle, so no printer can be looked up for it. The event still
  // answers success and stops before the launcher, leaving the print job undisturbed.
  EXPECT_EQ(m_ui->DocumentEvent(reinterpret_cast<HANDLE>(0x4242), nullptr, DOCUMENTEVENT_STARTDOCPOST, 4, &job, 0,
                                nullptr, &result),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(g_launcher.calls, 0);
  INT other = 0;
  // Event 7 is not among the four named by the query filter; it too has to write success, since
  // other starts at 0.
  EXPECT_EQ(m_ui->DocumentEvent(nullptr, nullptr, 7, 0, nullptr, 0, nullptr, &other), S_OK);
  EXPECT_EQ(other, DOCUMENTEVENT_SUCCESS);
}

// Mode 1 writes, 2 reads and 3 deletes, with 1 for success and 0 for failure; mode 4 is refused.
// No print job is needed, as the cache depends only on the queue name and job number.
TEST_F(DocumentEventTest, SettingsCacheModes) {
  std::string bytes(70000, 'x');  // more than two read pieces
  // A different last byte shows that the tail arrives in place, not just that the length is right.
  bytes[69999] = 'y';
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(1, u"Fax", 3, bytes), 1);
  EXPECT_EQ(Cache(3), bytes);
  EXPECT_EQ(Cache(4), "<none>") << "another job's cache is another file";
  std::string none;
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(3, u"Fax", 3, none), 1);
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(3, u"Fax", 3, none), 0) << "already deleted";
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(4, u"Fax", 3, none), 0);
  // A queue name with separators stays one file in the folder.
  std::string small = "ab";
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(1, u"..\\..\\x/y:z", 5, small), 1);
  EXPECT_EQ(Cache(5, u"..\\..\\x/y:z"), "ab");
  // This name has no separator to replace, yet used bare it would mean the parent folder.
  EXPECT_EQ(m_ui->ProcessFaxJobSettingsCache(1, u"..", 5, small), 1);
  EXPECT_EQ(Cache(5, u".."), "ab");
}

// The stand-in launcher, driven by its script.
TEST(ScriptedDialogLauncherTest, FillsTheRecordFromTheScript) {
  using ZuDovecastBusinessLogicLib::CScriptedDialogLauncher;
  CDovecastSettingsInfo settings;
  // Values the launcher must overwrite: resolution and colour go back to 0 because the script does
  // not name them, while contrast goes from 8 to the script's 7.
  settings.m_nResolutionIndex = 3;
  settings.m_bColor = 1;
  settings.m_nContrastIndex = 8;
  // The constructor runs the whole script, so the result is ready in m_hr afterwards. Commas split
  // number, name and company, and blanks around each part are dropped: "Ann "Q" O'Neil " loses its
  // last space, while the one inside "555 0101" stays.
  CScriptedDialogLauncher launcher(u"Fax", settings,
                                   "# two recipients\nto 5551234\nto 555 0101, Ann \"Q\" O'Neil , Acme\\Ltd\n"
                                   "contrast 7\ndevice CN12345:NW\n");
  EXPECT_EQ(launcher.m_hr, 0);
  ASSERT_EQ(settings.m_vRecipients.size(), 2u);
  EXPECT_EQ(settings.m_vRecipients[0].m_wsFaxNumber, u"5551234");
  EXPECT_EQ(settings.m_vRecipients[1].m_wsFaxNumber, u"555 0101");
  EXPECT_EQ(settings.m_vRecipients[1].m_wsName, u"Ann \"Q\" O'Neil");
  EXPECT_EQ(settings.m_vRecipients[1].m_wsCompany, u"Acme\\Ltd");
  for (const auto& r : settings.m_vRecipients) EXPECT_EQ(r.m_nStatus, 1);
  EXPECT_NE(settings.m_dwCreationTick, 0u);
  EXPECT_EQ(settings.m_nResolutionIndex, 0) << "the launcher's defaults before the dialog";
  EXPECT_EQ(settings.m_bColor, 0);
  EXPECT_EQ(settings.m_nContrastIndex, 7);
  EXPECT_EQ(settings.m_wsDeviceId, u"CN12345:NW");
  EXPECT_EQ(settings.m_bJobCancel, 0);
}

// Three outcomes for a recipient added earlier in the script: cancel drops it and still returns 0,
// result keeps it beside the error code, and a bad line drops it with E_INVALIDARG. An empty
// script is no error and gives no recipients.
TEST(ScriptedDialogLauncherTest, CancelResultAndBadLines) {
  using ZuDovecastBusinessLogicLib::CScriptedDialogLauncher;
  struct Case {
    const char* name;
    const char* script;
    INT hr;
    INT cancel;
    size_t recipients;
  } cases[] = {
      {"cancel", "to 1\ncancel\n", 0, 1, 0},
      {"result", "to 1\nresult 0x80004005\n", static_cast<INT>(0x80004005), 0, 1},
      {"empty", "", 0, 0, 0},
      {"resolution out of range", "to 1\nresolution 4\n", static_cast<INT>(E_INVALIDARG), 0, 0},
      {"colour not a number", "color yes\n", static_cast<INT>(E_INVALIDARG), 0, 0},
      {"unknown command", "to 1\nsend now\n", static_cast<INT>(E_INVALIDARG), 0, 0},
      {"recipient without number", "to ,Ann\n", static_cast<INT>(E_INVALIDARG), 0, 0},
  };
  for (const Case& c : cases) {
    CDovecastSettingsInfo settings;
    CScriptedDialogLauncher launcher(u"Fax", settings, c.script);
    EXPECT_EQ(launcher.m_hr, c.hr) << c.name;
    EXPECT_EQ(settings.m_bJobCancel, c.cancel) << c.name;
    EXPECT_EQ(settings.m_vRecipients.size(), c.recipients) << c.name;
  }
}

// A number takes the send dialog's rule: a script cannot send to what the dialog would refuse.
TEST(ScriptedDialogLauncherTest, NumbersFollowTheSendDialogsRule) {
  using ZuDovecastBusinessLogicLib::CScriptedDialogLauncher;
  // The text and the rule differ: '#' and '.' are taken though the text does not list them.
  // Letters are case-sensitive, so "R555.W1" passes and "5551234r" does not.
  const std::string invalid =
      "The Fax number is invalid. Only the following characters are allowed. '0123456789:-+)(*RW '.";
  struct Case {
    std::string number;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"+1 (555) 123-4567", ""},
      {"9 5551234#*", ""},
      {"R555.W1", ""},
      {"---", ""},  // no digit is needed
      {std::string(50, '5'), ""},
      {"abc;rm", invalid},
      {"555\t1234", invalid},
      {"5551234r", invalid},
      {"555:1234", invalid},  // the text names the colon; the rule does not take it
      {std::string(51, '5'), "The Fax number is too long: at most 50 characters."},
      {std::string(60, '5'), "The Fax number is too long: at most 50 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ZuDovecastBusinessLogicLib::RefusedNumber(c.number), c.refusal);
    CDovecastSettingsInfo settings;
    // The comma ends the number, so no number in the table may contain one.
    CScriptedDialogLauncher launcher(u"Fax", settings, "to " + c.number + ",Ann\n");
    if (c.refusal.empty()) {
      EXPECT_EQ(launcher.m_hr, 0);
      ASSERT_EQ(settings.m_vRecipients.size(), 1u);
      EXPECT_EQ(zu::ToUtf8(settings.m_vRecipients[0].m_wsFaxNumber), c.number);
    } else {
      EXPECT_EQ(launcher.m_hr, static_cast<INT>(E_INVALIDARG));
      EXPECT_EQ(settings.m_vRecipients.size(), 0u);
      // Searched for, not compared, because the launcher's message may hold more than the refusal
      // itself.
      EXPECT_NE(launcher.m_sError.find(c.refusal), std::string::npos) << launcher.m_sError;
    }
  }
}

TEST(ScriptedDialogLauncherTest, TheEnvironmentChoosesTheStandInOverAnInstalledLauncher) {
  // This test has no fixture, so it clears the call count and installs the fake itself.
  g_launcher = LauncherScript{};
  ZuDovecastBusinessLogicLib::SetSendDialogLauncher(&FakeLauncher);
  setenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable, "to 777\n", 1);
  CDovecastSettingsInfo settings;
  EXPECT_EQ(ZuDovecastBusinessLogicLib::RunSendDialog(u"Fax", settings), 0);
  EXPECT_EQ(g_launcher.calls, 0);
  ASSERT_EQ(settings.m_vRecipients.size(), 1u);
  EXPECT_EQ(settings.m_vRecipients[0].m_wsFaxNumber, u"777");
  // With the variable gone the same call reaches the fake, which proves that it was installed all
  // along and only passed over. The launcher is reset at the end because it is shared by the whole
  // process.
  unsetenv(ZuDovecastBusinessLogicLib::kSendDialogScriptVariable);
  EXPECT_EQ(ZuDovecastBusinessLogicLib::RunSendDialog(u"Fax", settings), 0);
  EXPECT_EQ(g_launcher.calls, 1);
  ZuDovecastBusinessLogicLib::SetSendDialogLauncher(nullptr);
}

}  // namespace
