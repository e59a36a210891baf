// The mediator's name of the device's product: what the scan page matches the local scanners against.
#include "datamodel/productinfo/ProductInfo.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/StringUtils.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/session/NullProgress.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

// The friendly name of the scan function of the installed device with that serial number; empty when none.
std::u16string ScannerNameOf(const std::u16string& wsDeviceId, const std::u16string& wsSerial) {
  // The name stays empty unless a matching device supplies one, so every failure along the way
  // ends in the same empty answer. Closing calls run in reverse order of opening: device list,
  // manager, library.
  std::u16string wsName;
  if (FAILED(ZuDeviceManager::InitDeviceManagerLib())) return wsName;
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  if (SUCCEEDED(ZuDeviceManager::OpenDeviceManager(&pManager)) && pManager) {
    // The tests run in order, so an identifier holding both "USB" and "NW" asks with 1, and one
    // holding neither asks with 7.
    const DWORD dwKinds = wsDeviceId.find(u"USB") != std::u16string::npos  ? 1
                          : wsDeviceId.find(u"NW") != std::u16string::npos ? 2
                                                                           : 7;
    ZuDeviceManager::IDevices* pDevices = nullptr;
    if (SUCCEEDED(pManager->GetInstalledDevices(dwKinds, &pDevices, nullptr)) && pDevices) {
      // The search ends at the first non-empty name; a device with the right serial number but no
      // named scan function does not stop it.
      for (DWORD i = 0; i < pDevices->GetCount() && wsName.empty(); ++i) {
        ZuDeviceManager::IDevice* pDevice = pDevices->GetDevice(i);
        ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
        if (pDevice && pDevice->GetSerialNumber() == wsSerial &&
            SUCCEEDED(pDevice->GetFunction(ZuDeviceManager::kFunctionScan, &pFunction)) && pFunction)
          wsName = pFunction->GetFriendlyName();
      }
      pManager->DestroyDevices(pDevices);
    }
    ZuDeviceManager::CloseDeviceManager(pManager);
  }
  ZuDeviceManager::TermDeviceManagerLib();
  return wsName;
}

}  // namespace

// A non-empty name is kept and returned at once from then on. A failure returns the member still
// empty, so the next call tries the device again.
const std::u16string& CDovecastDialogMediator::GetProductMakeAndModel() {
  if (!m_wsMakeAndModel.empty()) return m_wsMakeAndModel;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetProductMakeAndModel");
  ZuUtils::CNullProgress progress;
  if (InitDeviceModel(&progress) != S_OK) {
    UninitDeviceModel();
    return m_wsMakeAndModel;
  }
  ZuDeviceModel::IProductInfo* pInfo = nullptr;
  if (FAILED(m_pFaxService->GetProductInfo(&pInfo)) || pInfo == nullptr) return m_wsMakeAndModel;
  ZuDeviceModel::ProductInfoRecord record;
  const HRESULT hr = pInfo->GetProductInfo(record, &progress);
  // The record is already filled, so the info object is released before the result is looked at,
  // on success and failure alike.
  pInfo->Dispose();
  if (FAILED(hr)) return m_wsMakeAndModel;
  m_wsMakeAndModel = record.wsMakeAndModel;

  const std::u16string wsScanner = ScannerNameOf(m_wsName, record.wsSerialNumber);
  if (!wsScanner.empty()) m_wsMakeAndModel = wsScanner;

  // With such a name only the part after the token is kept, less its last two characters. "Tonerra
  // MFP 4300dn" leaves " 4300dn", then " 4300", then "4300". A rest of two characters or fewer is
  // not shortened.
  if (m_wsMakeAndModel.find(u"Tonerra") != std::u16string::npos) {
    for (const char16_t* pszToken : {u"colorMFP", u"MFP"}) {
      const size_t at = m_wsMakeAndModel.find(pszToken);
      if (at == std::u16string::npos) continue;
      std::u16string wsRest = m_wsMakeAndModel.substr(at + std::char_traits<char16_t>::length(pszToken));
      if (wsRest.size() > 2) wsRest.resize(wsRest.size() - 2);
      m_wsMakeAndModel = ZuUtils::CStringUtils::TrimLeft(wsRest);
    }
  }
  return m_wsMakeAndModel;
}

}  // namespace ZuDovecastBusinessLogicLib
