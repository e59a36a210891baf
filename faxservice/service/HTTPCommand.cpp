/*
 * Sends one HTTP request through the caller's client and folds the client's result and the HTTP
 * status into a single HRESULT. The URL and method are written into the caller's parameter object,
 * so its other settings apply to the request as well. The unmapped Navigate result goes to
 * dwLastResult before the mapping starts.
 */
#include "faxservice/service/HTTPCommand.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr HRESULT kClientOpenFailed = static_cast<HRESULT>(0x83E8F5FC);
constexpr HRESULT kClientCancelled = static_cast<HRESULT>(0x83E8FFFE);
constexpr HRESULT kOpenFailed = static_cast<HRESULT>(0x83E8E8FA);

}  // namespace

HRESULT SendHTTPCommand(ZuIOStack::IHTTPClient* pHTTPClient, ZuIOStack::CHTTPNavigateParams& params,
                        DWORD& dwLastResult, DWORD dwMethod, const std::u16string& wsUrl, std::u16string* pLocation) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::SendHTTPCommand");
  if (!pHTTPClient) return zuLog.SetResult(static_cast<HRESULT>(0x83E8E8F9));
  params.SetURI(wsUrl.c_str());
  params.SetHTTPRequestMethod(dwMethod);
  const HRESULT hrNavigate = pHTTPClient->Navigate(&params, nullptr);
  dwLastResult = static_cast<DWORD>(hrNavigate);
  // Stands for a Navigate result that none of the branches below recognises.
  HRESULT hr = E_FAIL;
  if (hrNavigate == kClientOpenFailed) {
    hr = kOpenFailed;
  } else if (hrNavigate == kClientCancelled) {
    hr = E_ABORT;
  } else if (hrNavigate == S_OK || hrNavigate == S_FALSE) {
    const DWORD dwStatus = pHTTPClient->GetStatusCode();
    if (dwStatus >= 200 && dwStatus <= 206) {
      if (pLocation) {
        LPCWSTR pszLocation = pHTTPClient->GetHeaderEntry(u"Location");
        *pLocation = pszLocation ? pszLocation : u"";
      }
      return zuLog.SetResult(S_OK);
    }
    ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate status is %08x %d", dwStatus, dwStatus);
    // The mask keeps the status within the low word, so 404 (0x194) gives 0x80190194; *pLocation
    // is not touched.
    return zuLog.SetResult(static_cast<HRESULT>(0x80190000u | (dwStatus & 0xFFFFu)));
  }
  ZU_LOG(ZuLogging::kLogError, u"IHTTPClient::Navigate failed with result 0x%08X", hr);
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
