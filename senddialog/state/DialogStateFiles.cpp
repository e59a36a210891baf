// The dialog state's files: the job's render folder and its removal, the cover-page bitmaps, thumbnails and
// preview, and the main page's HTML file.
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/base/WideFormat.h"
#include "platform/file/FileIo.h"
#include "senddialog/state/DovecastDialogState.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

std::u16string UserDataDirectory() { return ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true); }

}  // namespace

// The work is done once: m_wsRenderDir, set near the end, makes later calls return at once. If the
// root folder cannot be created it stays empty, so the next call tries again.
HRESULT CDovecastDialogState::InitializeRenderDir() {
  if (!m_wsRenderDir.empty()) return S_OK;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::InitializeRenderDir");
  std::u16string wsProductFolder;
  // The device parameter comes first and the printer's driver data is the fallback. When both
  // fail, the SxS product folder is left as it was.
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(m_wsPrinterName, u"ProductFolder", wsProductFolder) == S_OK) {
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsProductFolder);
  } else if (ZuUtils::CPrintUtils::GetPrinterDataValue(m_wsPrinterName, u"PrinterDriverData", u"PrintModelName",
                                                       wsProductFolder) == ERROR_SUCCESS) {
    ZuUtils::CSxSConfig::SetSxSProductFolder(wsProductFolder);
  }
  const std::u16string wsRoot = ZuUtils::CPathUtils::CombinePath(UserDataDirectory(), u"Fax\\Dovecast\\");
  if (!ZuUtils::CPathUtils::DirectoryExists(wsRoot) && FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsRoot))) {
    ZU_LOG(ZuLogging::kLogError, u"The render root %s cannot be created.", wsRoot.c_str());
    return zuLog.SetResult(ZU_E_DIALOG_FILES);
  }
  // Each job gets its own folder under the root: job 42 uses Fax\Dovecast\42.
  const std::u16string wsFolder = wsRoot + zu::FormatW(u"%d", static_cast<INT>(m_Settings.m_dwJobId));
  // A failure here is only logged; the path is still stored and S_OK returned, so a filled
  // m_wsRenderDir does not prove that the folder exists.
  if (CreateRenderDir(wsFolder) != S_OK) ZU_LOG(ZuLogging::kLogError, u"CreateRenderDir - failed.");
  m_wsRenderDir = wsFolder;
  ZU_LOG(ZuLogging::kLogInfo, u"The Render directory is %s", m_wsRenderDir.c_str());
  return S_OK;
}

HRESULT CDovecastDialogState::CreateRenderDir(std::u16string wsPath) {
  if (ZuUtils::CPathUtils::DirectoryExists(wsPath)) return S_OK;
  return SUCCEEDED(ZuUtils::CPathUtils::CreatePathHierarchy(wsPath)) ? S_OK : ZU_E_DIALOG_FILES;
}

// Deletes the folder with its contents unless the printer's KeepJobFiles setting is exactly "1".
// An empty path or a missing folder counts as done.
HRESULT CDovecastDialogState::CleanupJobFiles(std::u16string wsFolder) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::CleanupJobFiles", u"folder = %s",
                       wsFolder.c_str());
  if (wsFolder.empty() || !ZuUtils::CPathUtils::DirectoryExists(wsFolder)) return S_OK;
  // Without the device manager the setting cannot be read, and the folder is deleted.
  if (ZuDeviceManager::InitDeviceManagerLib() == S_OK) {
    std::u16string wsKeep;
    if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(m_wsPrinterName, u"KeepJobFiles", wsKeep) != S_OK) {
      // Drops whatever the failed lookup may have left, so that only the second source can decide.
      wsKeep.clear();
      ZuDeviceManager::CPrintUtil::GetPrinterDataValue(m_wsPrinterName, u"PrinterDriverData", u"KeepJobFiles",
                                                       wsKeep);
    }
    // Comes before the test of wsKeep, so that the early return also balances the successful
    // initialization.
    ZuDeviceManager::TermDeviceManagerLib();
    if (wsKeep == u"1") return S_OK;
  }
  return ZuUtils::CFileUtils::DeleteDirectory(wsFolder, true) ? S_OK : zuLog.SetResult(ZU_E_DIALOG_FILES);
}

// Only builds names and folders; no bitmap is created. The names carry m_wLanguageID, so it must
// be set first. With language 1033, type 3 gives CoverPageThumb_003_1033.bmp. If a folder cannot
// be created, the names that depend on it are not set.
void CDovecastDialogState::InitializeCoverPageRelatedFileNames() {
  std::u16string wsFolder = ZuUtils::CPathUtils::CombinePath(UserDataDirectory(), u"Fax");
  if (FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsFolder))) return;
  for (INT nType : {0, 4, 3, 2, 1}) {
    AddToCoverPageThumbnailLookup(
        nType, ZuUtils::CPathUtils::CombinePath(
                   wsFolder, zu::FormatW(u"CoverPageThumb_%03d_%d.bmp", nType, static_cast<INT>(m_wLanguageID))));
  }
  wsFolder += u"\\Dovecast";
  if (FAILED(ZuUtils::CPathUtils::CreatePathHierarchy(wsFolder))) return;
  m_wsCoverPagePreviewFile = ZuUtils::CPathUtils::CombinePath(
      wsFolder, zu::FormatW(u"CoverPagePreview_%03d_%d.bmp", 1, static_cast<INT>(m_wLanguageID)));
}

// The first path stored for a type stays; a second call for the same type changes nothing.
void CDovecastDialogState::AddToCoverPageThumbnailLookup(INT nType, std::u16string wsPath) {
  m_mapCoverPageThumbnails.emplace(nType, std::move(wsPath));
}

// An unknown type gives an empty path and is entered in the map as such, after which
// AddToCoverPageThumbnailLookup no longer sets it.
void CDovecastDialogState::GetCoverPageThumbnailFileName(INT nType, std::u16string& wsPath) {
  wsPath = m_mapCoverPageThumbnails[nType];
}

// Hands out a new name on each call and creates no file: counter 7 gives CoverPage007.bmp in the
// render folder, and the next call gives 008.
void CDovecastDialogState::GetFaxCoverPageFileName(std::u16string& wsPath) {
  InitializeRenderDir();
  wsPath = m_wsRenderDir + u"\\CoverPage" + zu::FormatW(u"%03u", m_nCoverPageCounter) + u".bmp";
  ++m_nCoverPageCounter;
}

// Clearing drops the paths from the list only; the bitmaps stay on disk.
void CDovecastDialogState::AddCoverPageFile(std::u16string wsPath, bool bClearFirst) {
  if (bClearFirst) m_vCoverPageFiles.clear();
  m_vCoverPageFiles.push_back(std::move(wsPath));
}

// Sets the current pages aside and leaves the list empty for a new cover page. Only one earlier
// set is held: a second call replaces it.
void CDovecastDialogState::SavePreviousCoverPage() {
  m_vPreviousCoverPageFiles = std::move(m_vCoverPageFiles);
  m_vCoverPageFiles.clear();
}

// Drops the current pages in favour of those set aside. The saved set is used up, so a second call
// in a row leaves no pages.
void CDovecastDialogState::RestorePreviousCoverPage() {
  m_vCoverPageFiles = std::move(m_vPreviousCoverPageFiles);
  m_vPreviousCoverPageFiles.clear();
}

// Ends the chance to go back: forgets the saved pages and deletes the backup that
// SaveOldCoverPagePreview made.
void CDovecastDialogState::DiscardPreviousCoverPage() {
  m_vPreviousCoverPageFiles.clear();
  ZuUtils::CFileUtils::DeleteFileW(m_wsOldCoverPagePreviewFile + u".bak");
}

// Moves the preview to a ".bak" name, which frees its own name for a new bitmap. An older backup
// is removed first to make room for the move.
void CDovecastDialogState::SaveOldCoverPagePreview() {
  m_wsOldCoverPagePreviewFile = m_wsCoverPagePreviewFile;
  const std::u16string wsBackup = m_wsOldCoverPagePreviewFile + u".bak";
  if (ZuUtils::CFileUtils::FileExists(wsBackup)) ZuUtils::CFileUtils::DeleteFileW(wsBackup);
  ZuUtils::CFileUtils::MoveFileW(m_wsCoverPagePreviewFile, wsBackup);
}

// Needs a backup made by SaveOldCoverPagePreview. The first move is enough when no new preview was
// written; otherwise the new one is deleted and the move repeated. Without a backup both moves
// fail and the current preview is still deleted.
void CDovecastDialogState::RestoreOldCoverPagePreview() {
  m_wsCoverPagePreviewFile = m_wsOldCoverPagePreviewFile;
  const std::u16string wsBackup = m_wsOldCoverPagePreviewFile + u".bak";
  if (ZuUtils::CFileUtils::MoveFileW(wsBackup, m_wsCoverPagePreviewFile)) return;
  ZuUtils::CFileUtils::DeleteFileW(m_wsCoverPagePreviewFile);
  ZuUtils::CFileUtils::MoveFileW(wsBackup, m_wsCoverPagePreviewFile);
}

// Unlike SaveResource, it replaces an existing file, since the page's content changes. The text
// goes out as UTF-8, which the recipients page declares in its meta tag.
bool CDovecastDialogState::SaveHtmlPage(std::u16string wsPath, std::u16string wsHtml) {
  if (wsPath.empty()) return false;
  const std::string sBytes = zu::ToUtf8(wsHtml);
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD cbWritten = 0;
  const bool bWritten = WriteFile(hFile, sBytes.data(), static_cast<DWORD>(sBytes.size()), &cbWritten, nullptr) &&
                        cbWritten == sBytes.size();
  CloseHandle(hFile);
  // A page cut short would show a broken list: none is better.
  if (!bWritten) ZuUtils::CFileUtils::DeleteFileW(wsPath);
  return ZuUtils::CFileUtils::FileExists(wsPath);
}

// The first type stored for a title stays; emplace ignores a repeated title.
void CDovecastDialogState::AddToCurrentCoverPageTemplateTypeLookup(std::u16string wsTitle, DWORD nType) {
  m_mapCoverPageTemplateTypes.emplace(std::move(wsTitle), nType);
}

// An unknown title gives 0 and is entered with it, so a title has to be added before it is first
// looked up.
DWORD CDovecastDialogState::LookupCurrentCoverPageTemplateType(std::u16string wsTitle) {
  return m_mapCoverPageTemplateTypes.emplace(std::move(wsTitle), 0).first->second;
}

}  // namespace ZuDovecastBusinessLogicLib
