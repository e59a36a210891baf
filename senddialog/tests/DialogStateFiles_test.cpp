// The dialog state's files: the job's render folder and its removal, cover-page names and the preview backup, and
// the cover-page values and scan settings files, checked against an INI reader nobody here wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/state/DovecastDialogState.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "senddialog/tests/StateFiles.h"

using ZuDovecastBusinessLogicLib::CDovecastDialogState;

namespace {

using statetest::Native;
using statetest::ReadAll;
using statetest::WriteAll;

constexpr const char16_t* kStateQueue = dialogtest::kQueue;

// Keeps spaces and shell characters in a path literal. The text itself must not hold a single
// quote, which would end the quoting early.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Python's configparser as the other reader of the values file: no interpolation, names as written.
std::string Python(const std::string& script, const std::string& path) {
  const std::string scriptPath = zu::testing::MakeTempDir("py") + "/s.py";
  // The caller's script is appended to this prelude, so it can use c as the parser and sys.argv[1]
  // as the file. Without the optionxform line configparser would turn the key names into lower
  // case.
  WriteAll(scriptPath,
           "import configparser, sys\n"
           "c = configparser.ConfigParser(interpolation=None)\n"
           "c.optionxform = str\n" + script);
  std::string out;
  // Output is forced to UTF-8 so that Zoë and 東京 compare equal under any locale. Errors are joined
  // to it, so a Python traceback shows up in the failed comparison.
  if (FILE* p = popen(("PYTHONIOENCODING=utf-8 python3 " + Quoted(scriptPath) + " " + Quoted(path) + " 2>&1").c_str(),
                      "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Asked anew on each call and not stored, because the last test changes the product folder and
// expects the paths to follow.
std::u16string UserData() { return ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true); }
std::u16string ValuesFile() { return UserData() + u"\\Fax\\CoverPageValues.ini"; }
std::u16string ScanFile() { return UserData() + u"\\Fax\\ScanSettings.ini"; }

class DialogStateFilesTest : public ::testing::Test {
 protected:
  // Every test starts with the Fax folder present and both settings files gone, so nothing saved
  // by an earlier test is loaded.
  void SetUp() override {
    ZuUtils::CPathUtils::CreatePathHierarchy(UserData() + u"\\Fax");
    ZuUtils::CFileUtils::DeleteFileW(ValuesFile());
    ZuUtils::CFileUtils::DeleteFileW(ScanFile());
    m_state.m_wsPrinterName = kStateQueue;
  }
  CDovecastDialogState m_state;
};

// Counts the queues opened: the render folder's second call asks the queue nothing.
class OpenCounter : public ZuWinApi::CSpoolerApi {
 public:
  // Counts the call and passes it on, so the queue behaves as it would without the counter.
  BOOL OpenPrinterW(LPWSTR pName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override {
    ++nOpened;
    return CSpoolerApi::OpenPrinterW(pName, phPrinter, pDefault);
  }
  int nOpened = 0;
};

TEST_F(DialogStateFilesTest, RenderFolderOfAJobIsDecidedOnce) {
  OpenCounter counter;
  ZuWinApi::ISpoolerApi* pSaved = ZuWinApi::g_pSpoolerApi;
  // The spooler interface is a global pointer; it is put back below before the counter goes out of
  // scope.
  ZuWinApi::g_pSpoolerApi = &counter;
  m_state.m_Settings.m_dwJobId = 42;
  ASSERT_EQ(m_state.InitializeRenderDir(), S_OK);
  const std::u16string wsFolder = UserData() + u"\\Fax\\Dovecast\\42";
  EXPECT_EQ(m_state.m_wsRenderDir, wsFolder);
  EXPECT_TRUE(ZuUtils::CPathUtils::DirectoryExists(wsFolder));
  EXPECT_GT(counter.nOpened, 0) << "the first call asks the queue for its product folder";
  const int nOpened = counter.nOpened;
  // A changed job number must not move the folder: it stays at 42 and no further queue is opened.
  m_state.m_Settings.m_dwJobId = 43;
  EXPECT_EQ(m_state.InitializeRenderDir(), S_OK);
  ZuWinApi::g_pSpoolerApi = pSaved;
  EXPECT_EQ(counter.nOpened, nOpened);
  EXPECT_EQ(m_state.m_wsRenderDir, wsFolder);
  std::u16string wsPath;
  // Each call hands out the next name, starting from 001.
  for (const char16_t* name : {u"CoverPage001.bmp", u"CoverPage002.bmp", u"CoverPage003.bmp", u"CoverPage004.bmp"}) {
    m_state.GetFaxCoverPageFileName(wsPath);
    EXPECT_EQ(wsPath, wsFolder + u"\\" + name);
  }
  // Three digits are the least and not the limit: counter 1000 gives CoverPage1000.bmp, uncut.
  m_state.m_nCoverPageCounter = 1000;
  m_state.GetFaxCoverPageFileName(wsPath);
  EXPECT_EQ(ZuUtils::CPathUtils::GetFileName(wsPath), u"CoverPage1000.bmp");
}

TEST_F(DialogStateFilesTest, RenderRootThatCannotBeMadeLeavesNoFolder) {
  const std::u16string wsRoot = UserData() + u"\\Fax\\Dovecast";
  ZuUtils::CFileUtils::DeleteDirectory(wsRoot, true);
  // A plain file with the root's name makes it impossible to create the folder.
  WriteAll(Native(wsRoot), "a file in the way");
  EXPECT_EQ(m_state.InitializeRenderDir(), static_cast<HRESULT>(0x83E8C6FF));
  EXPECT_EQ(m_state.m_wsRenderDir, u"");
  m_state.InitializeCoverPageRelatedFileNames();
  // The preview belongs below the render root and so gets no name, while thumbnails lie directly
  // in Fax and still get theirs.
  EXPECT_EQ(m_state.m_wsCoverPagePreviewFile, u"");
  std::u16string wsThumb;
  m_state.GetCoverPageThumbnailFileName(0, wsThumb);
  EXPECT_NE(wsThumb, u"");
  ZuUtils::CFileUtils::DeleteFileW(wsRoot);
  // The failure is not remembered: once the file is gone, the same state object makes its folder.
  EXPECT_EQ(m_state.InitializeRenderDir(), S_OK) << "the next call tries again";
}

TEST_F(DialogStateFilesTest, ThumbnailAndPreviewNames) {
  m_state.InitializeCoverPageRelatedFileNames();
  for (INT nType = 0; nType <= 4; ++nType) {
    std::u16string wsPath;
    m_state.GetCoverPageThumbnailFileName(nType, wsPath);
    // The type becomes the last digit of the number: type 3 gives CoverPageThumb_003_1033.bmp.
    EXPECT_EQ(wsPath, UserData() + u"\\Fax\\CoverPageThumb_00" + char16_t(u'0' + nType) + u"_1033.bmp");
  }
  // Starts out non-empty to show that an unknown type clears the caller's string and does not just
  // leave it alone.
  std::u16string wsNone = u"x";
  m_state.GetCoverPageThumbnailFileName(9, wsNone);
  EXPECT_EQ(wsNone, u"");
  EXPECT_EQ(m_state.m_wsCoverPagePreviewFile, UserData() + u"\\Fax\\Dovecast\\CoverPagePreview_001_1033.bmp");
}

TEST_F(DialogStateFilesTest, PreviewAndCoverPagesOfAPreviousRendering) {
  m_state.InitializeCoverPageRelatedFileNames();
  const std::u16string wsPreview = m_state.m_wsCoverPagePreviewFile;
  WriteAll(Native(wsPreview), "old");
  // Saving moves the preview away to a .bak file and does not copy it, so the original name is
  // free for a new rendering.
  m_state.SaveOldCoverPagePreview();
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(wsPreview));
  WriteAll(Native(wsPreview), "new");  // a new preview is in the way
  // Restoring has to replace the newer preview and use up the backup: "old" is back and no .bak
  // remains.
  m_state.RestoreOldCoverPagePreview();
  EXPECT_EQ(ReadAll(Native(wsPreview)), "old");
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(wsPreview + u".bak"));
  m_state.SaveOldCoverPagePreview();
  // Discarding is the other way to end a save: it deletes the backup, and the old preview cannot
  // come back.
  m_state.DiscardPreviousCoverPage();
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(wsPreview + u".bak"));

  m_state.AddCoverPageFile(u"a", true);
  m_state.AddCoverPageFile(u"b", false);
  // Saving empties the current list; the restore below drops "c", which was added since, and
  // brings back a and b in their order.
  m_state.SavePreviousCoverPage();
  EXPECT_TRUE(m_state.m_vCoverPageFiles.empty());
  m_state.AddCoverPageFile(u"c", false);
  m_state.RestorePreviousCoverPage();
  EXPECT_EQ(m_state.m_vCoverPageFiles, (std::vector<std::u16string>{u"a", u"b"}));
  // The first restore used up the saved list, so a second one leaves the list empty instead of
  // giving a and b again.
  m_state.RestorePreviousCoverPage();
  EXPECT_TRUE(m_state.m_vCoverPageFiles.empty());
}

TEST_F(DialogStateFilesTest, KeepJobFilesOnlyForExactlyOne) {
  const struct { const char16_t* value; bool keep; } cases[] = {{u"1", true}, {u"true", false}, {u"01", false},
                                                                {u"", false}};
  // The queue must exist before its KeepJobFiles value can be set.
  dialogtest::AddQueue(kStateQueue);
  for (const auto& c : cases) {
    dialogtest::SetPrinterText(kStateQueue, u"PrinterDriverData", u"KeepJobFiles", c.value);
    const std::u16string wsFolder = UserData() + u"\\Fax\\Dovecast\\77";
    ZuUtils::CPathUtils::CreatePathHierarchy(wsFolder);
    WriteAll(Native(wsFolder + u"\\CoverPage001.bmp"), "bmp");
    // Success is reported whether the folder was removed or kept, so only the folder itself shows
    // which happened.
    EXPECT_EQ(m_state.CleanupJobFiles(wsFolder), S_OK) << zu::ToUtf8(c.value);
    EXPECT_EQ(ZuUtils::CPathUtils::DirectoryExists(wsFolder), c.keep) << zu::ToUtf8(c.value);
    // Removes what the "1" case kept, so that the next case starts with a fresh folder.
    ZuUtils::CFileUtils::DeleteDirectory(wsFolder, true);
  }
  EXPECT_EQ(m_state.CleanupJobFiles(UserData() + u"\\Fax\\Dovecast\\missing"), S_OK);
}

TEST_F(DialogStateFilesTest, ValuesFileWrittenInItsOrderAsUtf8) {
  const DWORD ids[] = {3, 4, 5, 14, 15, 16, 17, 18, 19, 20, 21};
  for (DWORD id : ids) m_state.SetCoverPageFieldValue(id, u"v" + zu::ToUtf16(std::to_string(id)));
  m_state.SetCoverPageFieldValue(3, u"Zoë");
  m_state.SetCoverPageFieldValue(15, u"東京");
  const std::u16string wsLogo = UserData() + u"\\Fax\\logo.bmp";
  // The logo file has to exist, because loading drops the name of a logo that is gone.
  WriteAll(Native(wsLogo), "BM");
  m_state.SetCoverPageLogoFileName(wsLogo);
  m_state.SaveCoverPageFieldValuesToFile();

  // configparser keeps the keys in file order, so the joined list checks the order of writing as
  // well as the names.
  const std::string out = Python(
      "c.read(sys.argv[1], encoding='utf-8')\n"
      "s = c['coverpage']\n"
      "print(','.join(s.keys()))\n"
      "print(s['ZU_CPF_Sender_From'], s['ZU_CPF_City'], s['ZU_CPF_Logo_FileName'] != '')\n",
      Native(ValuesFile()));
  EXPECT_EQ(out,
            "ZU_CPF_Sender_From,ZU_CPF_Sender_Fax,ZU_CPF_Sender_Phone,ZU_CPF_Company_Name,ZU_CPF_Company_Address,"
            "ZU_CPF_City,ZU_CPF_State_Zip,ZU_CPF_Company_Email,ZU_CPF_Company_Website,ZU_CPF_Sender_Ref_Num,"
            "ZU_CPF_Your_Ref_Num,ZU_CPF_Logo_FileName\nZoë 東京 True\n");

  CDovecastDialogState loaded;
  loaded.LoadCoverPageFieldValuesFromFile();
  // The eleven ids are the whole store: the logo is loaded into m_wsLogoFile and does not count as
  // a field value.
  EXPECT_EQ(loaded.m_vCoverPageFieldValues.size(), 11u);
  for (DWORD id : ids) EXPECT_EQ(loaded.GetCoverPageFieldValue(id), m_state.GetCoverPageFieldValue(id)) << id;
  EXPECT_EQ(loaded.m_wsLogoFile, wsLogo);
}

TEST_F(DialogStateFilesTest, ValuesFileWrittenByAnotherReaderLoads) {
  // configparser writes spaces around the equals sign, which the loader must trim, and the quotes
  // around Acme must go too.
  Python("c['coverpage'] = {'ZU_CPF_Sender_From': 'Zoë Ab', 'ZU_CPF_Company_Name': '\"Acme\"'}\n"
         "with open(sys.argv[1], 'w', encoding='utf-8') as f: c.write(f)\n",
         Native(ValuesFile()));
  // Fields 0 and 1 are not among the file's keys, so loading leaves them alone. Field 15 is one of
  // them but is absent from this file, so its old value is emptied.
  m_state.SetCoverPageFieldValue(0, u"recipient");
  m_state.SetCoverPageFieldValue(1, u"5550100");
  m_state.SetCoverPageFieldValue(15, u"Old City");
  m_state.LoadCoverPageFieldValuesFromFile();
  EXPECT_EQ(m_state.GetCoverPageFieldValue(3), u"Zoë Ab");
  EXPECT_EQ(m_state.GetCoverPageFieldValue(14), u"Acme");
  EXPECT_EQ(m_state.GetCoverPageFieldValue(15), u"");
  EXPECT_EQ(m_state.GetCoverPageFieldValue(0), u"recipient");
  EXPECT_EQ(m_state.GetCoverPageFieldValue(1), u"5550100");
}

TEST_F(DialogStateFilesTest, DeletedLogoLoadsAndSavesEmpty) {
  WriteAll(Native(ValuesFile()), "[coverpage]\r\nZU_CPF_Logo_FileName=C:\\gone\\logo.bmp\r\n");
  // Set beforehand so that the load has to clear it: a stale logo must not outlive a file that
  // names a missing one.
  m_state.m_wsLogoFile = u"C:\\previous.bmp";
  m_state.LoadCoverPageFieldValuesFromFile();
  EXPECT_EQ(m_state.m_wsLogoFile, u"");
  m_state.SaveCoverPageFieldValuesToFile();
  // The key stays in the file with an empty value and is not left out.
  EXPECT_NE(ReadAll(Native(ValuesFile())).find("ZU_CPF_Logo_FileName=\r\n"), std::string::npos);
}

TEST_F(DialogStateFilesTest, NoValuesFileKeepsTheStore) {
  m_state.SetCoverPageFieldValue(3, u"kept");
  // A missing file changes nothing, unlike a file that lacks a key, which empties that field.
  m_state.LoadCoverPageFieldValuesFromFile();
  EXPECT_EQ(m_state.GetCoverPageFieldValue(3), u"kept");
}

TEST_F(DialogStateFilesTest, PropertyGridSetsItsRowsOnly) {
  // After 1, Sender and 2 come rows of label, value and field id: Name, Zoë, 3 sets field 3 and
  // Fax, 555, 4 sets field 4. The trailing Lbl and x form no full row and set nothing.
  m_state.UpdateCoverPagePropertyFields({u"1", u"Sender", u"2", u"Name", u"Zoë", u"3", u"Fax", u"555", u"4", u"Lbl",
                                         u"x"});
  ASSERT_EQ(m_state.m_vCoverPageFieldValues.size(), 2u);
  EXPECT_EQ(m_state.GetCoverPageFieldValue(3), u"Zoë");
  EXPECT_EQ(m_state.GetCoverPageFieldValue(4), u"555");
  // The update also saves the values, with no separate call needed.
  EXPECT_TRUE(ZuUtils::CFileUtils::FileExists(ValuesFile()));

  CDovecastDialogState other;
  // An empty list, a leading number too large to hold and a negative one must each set nothing.
  other.UpdateCoverPagePropertyFields({});
  other.UpdateCoverPagePropertyFields({u"99999999999999999999", u"a", u"b", u"c"});
  other.UpdateCoverPagePropertyFields({u"-1", u"a", u"b", u"3"});
  EXPECT_TRUE(other.m_vCoverPageFieldValues.empty());
}

TEST_F(DialogStateFilesTest, ScanNoticeSuppressedOnlyByExactlyTrue) {
  // The key says Show_Notice, but true under it means that the notice is suppressed. The
  // comparison minds case, so True does not count.
  const struct { const char* file; bool suppressed; } cases[] = {
      {"[scansettings]\r\nZU_Scan_Show_Notice=true\r\n", true},
      {"[scansettings]\r\nZU_Scan_Show_Notice=True\r\n", false},
      {"[scansettings]\r\nZU_Scan_Show_Notice=false\r\n", false},
      {nullptr, false}};
  for (const auto& c : cases) {
    ZuUtils::CFileUtils::DeleteFileW(ScanFile());
    if (c.file) WriteAll(Native(ScanFile()), c.file);
    // The flag starts as the opposite of the expected result, so the load must really change it.
    // With no file it is reset to false, where the cover-page values would have been kept.
    m_state.m_bScanNoticeSuppressed = !c.suppressed;
    m_state.LoadScanSettings();
    EXPECT_EQ(m_state.m_bScanNoticeSuppressed, c.suppressed) << (c.file ? c.file : "no file");
  }
  m_state.m_bScanNoticeSuppressed = true;
  m_state.SaveScanSettings();
  EXPECT_EQ(ReadAll(Native(ScanFile())), "[scansettings]\r\nZU_Scan_Show_Notice=true\r\n");
}

TEST_F(DialogStateFilesTest, DataDirectoryBelowACyrillicFolderKeepsBothFiles) {
  // The configuration is cached for the process, so it is cleared before the folder is changed and
  // again at the end, or later tests would inherit the Cyrillic folder.
  ZuUtils::CSxSConfig::ClearCache();
  ZuUtils::CSxSConfig::SetSxSProductFolder(u"Факс");
  const std::u16string wsData = UserData();
  // Without the Cyrillic name in the path the checks below would prove nothing, so the test stops
  // here.
  ASSERT_NE(wsData.find(u"Факс"), std::u16string::npos);
  ZuUtils::CPathUtils::CreatePathHierarchy(wsData + u"\\Fax");
  m_state.SetCoverPageFieldValue(3, u"Zoë");
  m_state.SaveCoverPageFieldValuesToFile();
  m_state.m_bScanNoticeSuppressed = true;
  m_state.SaveScanSettings();
  CDovecastDialogState loaded;
  loaded.LoadCoverPageFieldValuesFromFile();
  loaded.LoadScanSettings();
  EXPECT_EQ(loaded.GetCoverPageFieldValue(3), u"Zoë");
  EXPECT_TRUE(loaded.m_bScanNoticeSuppressed);
  EXPECT_TRUE(std::filesystem::exists(Native(wsData + u"\\Fax\\CoverPageValues.ini")));
  // The low bytes of "Факс" name a folder of its own: nothing may land there.
  std::u16string wsCut;
  // Keeps the low byte of each character, as a careless narrowing would: Ф is U+0424 and becomes
  // 0x24, a dollar sign. Plain ASCII characters stay as they are.
  for (char16_t c : wsData) wsCut += static_cast<char16_t>(c & 0xFF);
  EXPECT_FALSE(std::filesystem::exists(Native(wsCut + u"\\Fax\\CoverPageValues.ini")));
  ZuUtils::CSxSConfig::ClearCache();
}

}  // namespace
