// The device manager's searches of the network: one device by identifier or address, every device, and the
// network device behind a scanner node of the laser line (found by its MAC address first).
#include <memory>
#include <new>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceDiscovery.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/NetworkDevices.h"
#include "devicemanager/devicemanagerlib/SearchDevice.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/StringUtils.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

bool IsEmptyText(const WCHAR* psz) { return psz == nullptr || *psz == 0; }

// The address of the device behind a "ROOT\IMAGE" scanner node, from its "MAC" parameter; empty otherwise.
std::u16string AddressOfScanner(const WCHAR* pszInstanceId) {
  // Constructing the string needs a non-null pointer; FindTQScanNetworkDevice checks that before
  // it calls.
  const std::u16string wsId = pszInstanceId;
  // The prefix is ten characters long and compared without case, so "root\image\0000" passes.
  // Shorter identifiers and other branches of the tree end here with an empty address.
  if (wsId.size() < 10 || !EqualsNoCase(wsId.substr(0, 10), u"ROOT\\IMAGE")) return {};
  std::u16string wsMAC;
  if (!CDevNode(wsId).GetDeviceParameter(u"MAC", wsMAC) || wsMAC.empty()) return {};
  std::u16string wsAddress;
  // The call's result is not looked at: the caller judges by whether the address is still empty.
  CSearchDevice::FindDevice(wsMAC, wsAddress);
  return wsAddress;
}

}  // namespace

// Fills a fresh CNetworkDevice through one search, by identifier or by address as bById says, and
// passes it to Record together with ppDevice. No exception leaves the method; each becomes an
// error code.
HRESULT CDeviceManager::FindNetworkDevice(const WCHAR* pszText, IDevice** ppDevice,
                                          IDeviceDiscoveryCallback* pCallback, bool bById) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceManager::FindNetworkDevice", u"%s, %d", pszText ? pszText : u"",
                       bById);
  if (IsEmptyText(pszText) || ppDevice == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pTarget = std::make_unique<CNetworkDevice>();
    CDeviceDiscovery discovery(pCallback);
    const HRESULT hr = bById ? discovery.SearchById(pszText, pTarget.get())
                             : discovery.SearchByAddress(pszText, pTarget.get());
    // Any result but S_OK, even another success code such as S_FALSE, counts as not found and is
    // passed on unchanged. The unique_ptr then deletes the target.
    if (hr != S_OK) return zuLog.SetResult(hr);
    // release() ends the unique_ptr's ownership before Record is entered, so nothing in this
    // method deletes the device from here on.
    return zuLog.SetResult(Record(static_cast<INetworkDevice*>(pTarget.release()), ppDevice));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

// Works in two stages: the scanner node's "MAC" parameter leads to an address, and the address to
// the device. Whichever stage fails, the caller gets ZU_E_DM_NOT_FOUND, whereas FindNetworkDevice
// hands on the search's own code.
HRESULT CDeviceManager::FindTQScanNetworkDevice(const WCHAR* pszScannerInstanceId, IDevice** ppDevice,
                                                IDeviceDiscoveryCallback* pCallback) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CDeviceManager::FindTQScanNetworkDevice", u"%s",
                       pszScannerInstanceId ? pszScannerInstanceId : u"");
  if (IsEmptyText(pszScannerInstanceId) || ppDevice == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pTarget = std::make_unique<CNetworkDevice>();
    CDeviceDiscovery discovery(pCallback);
    const std::u16string wsAddress = AddressOfScanner(pszScannerInstanceId);
    // The empty check comes first, so no search is started without an address.
    if (wsAddress.empty() || discovery.SearchByAddress(wsAddress.c_str(), pTarget.get()) != S_OK)
      return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    return zuLog.SetResult(Record(static_cast<INetworkDevice*>(pTarget.release()), ppDevice));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

// Runs one search that fills two collections, pFound and, only if the caller passed ppAll, pAll.
// The out pointers are written only after the search and both registrations have succeeded, so a
// failing call leaves them untouched.
HRESULT CDeviceManager::FindNetworkDevices(IDevices** ppFound, IDevices** ppAll, IDeviceDiscoveryCallback* pCallback) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDeviceManager::FindNetworkDevices");
  if (ppFound == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    auto pFound = std::make_unique<CNetworkDevices>();
    std::unique_ptr<CNetworkDevices> pAll;
    if (ppAll != nullptr) pAll = std::make_unique<CNetworkDevices>();
    CDeviceDiscovery discovery(pCallback);
    const HRESULT hr = discovery.SearchByType(nullptr, pFound.get(), pAll.get());
    if (hr != S_OK) return zuLog.SetResult(hr);
    // Registered while the unique_ptr still owns the collection: if the insert throws, the
    // collection is freed and no set refers to it.
    m_DeviceCollections.insert(pFound.get());
    if (pAll) {
      // If this second insert throws, unwinding deletes pFound as well, so its entry has to leave
      // m_DeviceCollections first or the set would keep a dangling pointer.
      try {
        m_DeviceCollections_Unfiltered.insert(pAll.get());
      } catch (...) {
        m_DeviceCollections.erase(pFound.get());
        throw;
      }
      *ppAll = pAll.release();
    }
    *ppFound = pFound.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

HRESULT CDeviceManager::FindNetworkDevices(IDevices** ppFound, IDeviceDiscoveryCallback* pCallback) {
  return FindNetworkDevices(ppFound, nullptr, pCallback);
}

}  // namespace ZuDeviceManager
