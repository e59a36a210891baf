// The user-interface plug-in object: reference counting, the driver helper, and the operations that add nothing
// to the driver's own user interface. The document events are in DocumentEvents.cpp.
#include "printpath/oemui/OemUI.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WideString.h"
#include "platform/com/ComObject.h"

// Serves the driver host's calls on a COM object that starts with a count of 1 and deletes itself
// in the Release that brings the count to 0. The host hands over its helper interface through
// PublishDriverInterface; the object keeps that one reference until its destructor gives it back.
// Both property-sheet methods share one handler, which answers through the Result field of the
// host's record as well as through the HRESULT. Operations with no work of their own return
// E_NOTIMPL, whereas CommonUIProp returns S_OK even when it changes nothing.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace {

constexpr DWORD kSignature = 0x5A514B52;  // "ZQKR"
constexpr DWORD kVersion = 1;
// Counted in bytes, not characters: 32 bytes are 16 WCHARs, enough for the 14 characters of
// OEMPROFILE.icm and the terminator.
constexpr ULONG kProfileBytes = 32;
// The header record takes a non-const LPWSTR and still points here after the call returns, so the
// title is a writable array with static lifetime.
WCHAR g_szTitle[] = u"Corvo Fax";

// Fails only for a null record or another version, and then leaves Result alone. A reason without
// a case, such as PROPSHEETUI_REASON_INIT, succeeds with Result 0.
HRESULT PropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (pPSUIInfo == nullptr || pPSUIInfo->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  ULONG_PTR result = 0;
  switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* pHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)) pHeader->pTitle = g_szTitle;
      result = TRUE;
      break;
    case PROPSHEETUI_REASON_DESTROY:
      result = TRUE;
      break;
    case PROPSHEETUI_REASON_SET_RESULT:
      // Passes the sheet's own result on to the host; a null lParam leaves it 0.
      if (auto* pSet = reinterpret_cast<SETRESULT_INFO*>(lParam)) result = static_cast<ULONG_PTR>(pSet->Result);
      break;
    default:
      break;
  }
  pPSUIInfo->Result = result;
  return S_OK;
}

}  // namespace

IOemUI::~IOemUI() {
  // Gives back the reference that QueryInterface added in PublishDriverInterface.
  if (m_pOEMHelp != nullptr) m_pOEMHelp->Release();
}

HRESULT IOemUI::QueryInterface(REFIID riid, void** ppv) {
  ZU_LOG_FUNCTION(u"IOemUI::QueryInterface");
  const HRESULT hr = zu::com::QueryAnswers<zu::com::Answer<IPrintOemUI2, IID_IPrintOemUI2>>(this, riid, ppv);
  return hr == S_OK ? hr : zuLog.SetResult(hr);
}

ULONG IOemUI::AddRef() {
  ZU_LOG_FUNCTION(u"IOemUI::AddRef");
  return ++m_cRef;
}

ULONG IOemUI::Release() {
  ZU_LOG_FUNCTION(u"IOemUI::Release");
  // The new count is kept in a local because m_cRef is gone after delete. The decrement is atomic,
  // so of several threads releasing at once exactly one sees 0.
  const ULONG cRef = --m_cRef;
  if (cRef == 0) delete this;
  return cRef;
}

HRESULT IOemUI::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUI::GetInfo", u"dwMode = %u", dwMode);
  const bool bKnown = dwMode == OEMGI_GETSIGNATURE || dwMode == OEMGI_GETVERSION || dwMode == OEMGI_GETPUBLISHERINFO;
  if (pcbNeeded == nullptr || !bKnown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return zuLog.SetResult(E_FAIL);
  }
  // This test comes before the publisher one, so a publisher query without a buffer is told 4
  // bytes, and only a query with a large enough buffer gets ERROR_NOT_SUPPORTED and a size of 0.
  if (pBuffer == nullptr || cbSize < sizeof(DWORD)) {
    *pcbNeeded = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return zuLog.SetResult(E_FAIL);
  }
  if (dwMode == OEMGI_GETPUBLISHERINFO) {
    *pcbNeeded = 0;
    SetLastError(ERROR_NOT_SUPPORTED);
    return zuLog.SetResult(E_FAIL);
  }
  *pcbNeeded = sizeof(DWORD);
  *static_cast<DWORD*>(pBuffer) = dwMode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
  return S_OK;
}

HRESULT IOemUI::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUI::DevMode", u"dwMode = %u", dwMode);
  return zuLog.SetResult(hrOEMDevMode(dwMode, pOemDMParam));
}

HRESULT IOemUI::PublishDriverInterface(IUnknown* pIUnknown) {
  ZU_LOG_FUNCTION(u"IOemUI::PublishDriverInterface");
  // The first helper stays for the object's life. Storing a later one over it would lose a
  // reference that nobody could release any more.
  if (m_pOEMHelp != nullptr) return S_OK;
  if (pIUnknown == nullptr) return zuLog.SetResult(E_FAIL);
  void* pHelp = nullptr;
  // By COM's rules a successful QueryInterface returns a pointer that already carries a reference,
  // so no AddRef follows.
  if (FAILED(pIUnknown->QueryInterface(IID_IPrintOemDriverUI, &pHelp)) || pHelp == nullptr) {
    m_pOEMHelp = nullptr;
    return zuLog.SetResult(E_FAIL);
  }
  m_pOEMHelp = static_cast<IPrintOemDriverUI*>(pHelp);
  return S_OK;
}

HRESULT IOemUI::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUI::CommonUIProp", u"dwMode = %u", dwMode);
  // Only the document property call with a list of driver items has something to hide; other calls
  // are accepted unchanged.
  if (dwMode != OEMCUIP_DOCPROP || pOemCUIPParam == nullptr || pOemCUIPParam->pDrvOptItems == nullptr) return S_OK;
  for (DWORD i = 0; i < pOemCUIPParam->cDrvOptItems; ++i) {
    OPTITEM& item = pOemCUIPParam->pDrvOptItems[i];
    // Hides the driver's colour and colour-matching items. The flag is added with OR to keep the
    // item's other flags, and the items stay in the array, so its count remains right.
    if (item.DMPubID == DMPUB_COLOR || item.DMPubID == DMPUB_ICMMETHOD || item.DMPubID == DMPUB_ICMINTENT)
      item.Flags |= OPTIF_HIDE;
  }
  return S_OK;
}

HRESULT IOemUI::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  ZU_LOG_FUNCTION(u"IOemUI::DocumentPropertySheets");
  ZuLogging::CLogFunction zuInner(ZuLogModule(), ZuLogSourceFile(), u"hrOEMDocumentPropertySheets", __LINE__);
  return zuLog.SetResult(PropertySheets(pPSUIInfo, lParam));
}

HRESULT IOemUI::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  ZU_LOG_FUNCTION(u"IOemUI::DevicePropertySheets");
  ZuLogging::CLogFunction zuInner(ZuLogModule(), ZuLogSourceFile(), u"hrOEMDevicePropertySheets", __LINE__);
  return zuLog.SetResult(PropertySheets(pPSUIInfo, lParam));
}

HRESULT IOemUI::DevQueryPrintEx(POEMUIOBJ, PVOID, PDEVMODEW, PVOID) {
  ZU_LOG_FUNCTION(u"IOemUI::DevQueryPrintEx");
  return E_NOTIMPL;
}

HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE, LPWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUI::DeviceCapabilities");
  return E_NOTIMPL;
}

HRESULT IOemUI::UpgradePrinter(DWORD, LPBYTE) {
  ZU_LOG_FUNCTION(u"IOemUI::UpgradePrinter");
  return E_NOTIMPL;
}

HRESULT IOemUI::PrinterEvent(LPWSTR, INT, DWORD, LPARAM) {
  ZU_LOG_FUNCTION(u"IOemUI::PrinterEvent");
  return E_NOTIMPL;
}

HRESULT IOemUI::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) {
  ZU_LOG_FUNCTION(u"IOemUI::DriverEvent");
  return E_NOTIMPL;
}

HRESULT IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG ulQueryMode, void* pvProfileData,
                                  ULONG* pcbProfileData, DWORD* pflProfileData) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUI::QueryColorProfile", u"ulQueryMode = %u", ulQueryMode);
  // Meant to be called twice: a null or too small buffer yields the needed size, 32, and
  // ERROR_INSUFFICIENT_BUFFER; the second call then receives the name.
  if (ulQueryMode != QCP_DEVICEPROFILE || pcbProfileData == nullptr) return zuLog.SetResult(E_FAIL);
  if (pvProfileData == nullptr || *pcbProfileData < kProfileBytes) {
    *pcbProfileData = kProfileBytes;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return zuLog.SetResult(E_FAIL);
  }
  // The function wants its limit in characters, hence the division: 32 bytes give 16. _TRUNCATE
  // would shorten a name that did not fit instead of raising an invalid-parameter error.
  wcsncpy_s(static_cast<WCHAR*>(pvProfileData), *pcbProfileData / sizeof(WCHAR), u"OEMPROFILE.icm", _TRUNCATE);
  *pcbProfileData = kProfileBytes;
  // Tells the caller that the buffer holds the name of a profile file, not the profile's data.
  if (pflProfileData != nullptr) *pflProfileData = QCP_PROFILEDISK;
  return S_OK;
}

HRESULT IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) {
  ZU_LOG_FUNCTION(u"IOemUI::FontInstallerDlgProc");
  return E_NOTIMPL;
}

HRESULT IOemUI::UpdateExternalFonts(HANDLE, HANDLE, LPWSTR) {
  ZU_LOG_FUNCTION(u"IOemUI::UpdateExternalFonts");
  return E_NOTIMPL;
}

HRESULT IOemUI::QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) {
  ZU_LOG_FUNCTION(u"IOemUI::QueryJobAttributes");
  return E_NOTIMPL;
}

HRESULT IOemUI::HideStandardUI(DWORD) {
  ZU_LOG_FUNCTION(u"IOemUI::HideStandardUI");
  return E_NOTIMPL;
}

IUnknown* CreateOemUIObject() {
  return static_cast<IPrintOemUI2*>(new IOemUI);
}
