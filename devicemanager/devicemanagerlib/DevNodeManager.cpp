/*
 * Finds device nodes through SetupAPI and removes them, singly or as whole subtrees. Both
 * uninstall operations first gather a list, either by walking down from a node or by matching a
 * container text, and then hand it to RemoveDevNodes, which works through it backwards and calls
 * RemoveDevNode for each entry. For a subtree the list order therefore matters: a parent must
 * stand before its descendants so that it is removed after them. The class keeps no state between
 * calls; the visited set and the progress travel as arguments.
 */
#include "devicemanager/devicemanagerlib/DevNodeManager.h"

#include <new>
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/winapi/SetupApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// Destroys a set on every way out; a failure is traced with the caller's text.
class CSetCloser {
 public:
  // Takes over the set, so the code that opened it must not destroy it as well.
  explicit CSetCloser(HDEVINFO hSet) : m_hSet(hSet) {}
  ~CSetCloser() {
    if (m_hSet == INVALID_HANDLE_VALUE || ZuWinApi::g_pSetupApi->SetupDiDestroyDeviceInfoList(m_hSet)) return;
    ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager");
    ZU_LOG(ZuLogging::kLogError, u"DestroyDeviceInfoList failed, err=%d", ::GetLastError());
  }
  // A copy would destroy the same set twice.
  CSetCloser(const CSetCloser&) = delete;
  CSetCloser& operator=(const CSetCloser&) = delete;

 private:
  HDEVINFO m_hSet;
};

}  // namespace

// Turns a Win32 error into a device-manager code, for example 87 into ZU_E_DM_INVALID_ARG. Values
// not listed, 0 among them, become ZU_E_DM_FAILURE, so a failed call never maps to success even
// when no error was set.
HRESULT CDevNodeManager::MapWin32Error(DWORD dwError) {
  switch (dwError) {
    case 5:
      return ZU_E_DM_ACCESS_DENIED;
    case 8:
    case 14:
      return ZU_E_DM_OUTOFMEMORY;
    case 20:
    case 15299:
      return ZU_E_DM_NOT_FOUND;
    case 55:
      return ZU_E_DM_NO_FUNCTION;
    case 87:
      return ZU_E_DM_INVALID_ARG;
    default:
      return ZU_E_DM_FAILURE;
  }
}

HRESULT CDevNodeManager::GetDevices(const GUID* pClass, const WCHAR* pszEnumerator, std::list<CDevNode>* pNodes,
                                    ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager::GetDevices");
  if (pNodes == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 1);
    const DWORD dwFlags = pClass ? DIGCF_PROFILE : (DIGCF_ALLCLASSES | DIGCF_PROFILE);
    HDEVINFO hSet = ZuWinApi::g_pSetupApi->SetupDiGetClassDevsW(pClass, pszEnumerator, nullptr, dwFlags);
    if (hSet == INVALID_HANDLE_VALUE) {
      // The error is read before logging because a later call may overwrite the thread's last
      // error.
      const DWORD dwError = ::GetLastError();
      ZU_LOG(ZuLogging::kLogError, u"GetClassDevs failed, err=%d", dwError);
      return zuLog.SetResult(MapWin32Error(dwError));
    }
    CSetCloser closer(hSet);
    SP_DEVINFO_DATA data = {};
    // SetupAPI refuses the structure unless cbSize is filled in before the call.
    data.cbSize = sizeof data;
    // The loop ends at the first index the call refuses; with three devices that is i = 3. Nodes
    // appended before a cancellation stay in the caller's list.
    for (DWORD i = 0; ZuWinApi::g_pSetupApi->SetupDiEnumDeviceInfo(hSet, i, &data); ++i) {
      if (!progress.SetMessage(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
      pNodes->push_back(CDevNode(data.DevInst));
    }
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

// Works in three progress steps: find the first child, descend into it, then handle that child's
// siblings. If A has the children B and C, and B has the child D, the list becomes B, D, C. The
// visited set is shared by the whole recursion, so a node is listed at most once.
HRESULT CDevNodeManager::ChildrenOf(const CDevNode& node, std::list<CDevNode>& nodes, ZuUtils::IProgress* pProgress,
                                    std::set<DEVINST>& visited) {
  ZuUtils::CProgressAggregator progress(pProgress, 3);
  CDevNode child;
  // A node without children is the normal end of the recursion, not an error.
  if (!node.GetFirstChild(child, &progress)) return S_OK;
  if (!progress.NextStep(0)) return ZU_E_DM_CANCELLED;
  // A node already visited ends the walk: prefixes that form a loop must not recurse without end.
  if (!visited.insert(child.GetDevInst()).second) return S_OK;
  nodes.push_back(child);
  if (HRESULT hr = ChildrenOf(child, nodes, &progress, visited); FAILED(hr)) return hr;
  if (!progress.NextStep(0)) return ZU_E_DM_CANCELLED;
  // Siblings are collected before any of them is descended into, because the progress below needs
  // their number up front. This also marks them all as visited before the recursion reaches their
  // subtrees.
  std::vector<CDevNode> siblings;
  for (CDevNode current = child, next; current.GetNextSibling(next, nullptr); current = next) {
    // A sibling chain that leads back to a known node would otherwise never end.
    if (!visited.insert(next.GetDevInst()).second) break;
    siblings.push_back(next);
  }
  if (!siblings.empty()) {
    ZuUtils::CProgressAggregator perSibling(&progress, static_cast<DWORD>(siblings.size()));
    for (const CDevNode& sibling : siblings) {
      nodes.push_back(sibling);
      if (HRESULT hr = ChildrenOf(sibling, nodes, &perSibling, visited); FAILED(hr)) return hr;
      if (!perSibling.NextStep(0)) return ZU_E_DM_CANCELLED;
    }
  }
  if (!progress.NextStep(0)) return ZU_E_DM_CANCELLED;
  return S_OK;
}

HRESULT CDevNodeManager::GetDeviceChildren(CDevNode node, std::list<CDevNode>* pNodes,
                                           ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager::GetDeviceChildren");
  if (!node.IsValid() || pNodes == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    // The start node counts as visited from the outset, so a loop leading back to it cannot list
    // it among its own descendants.
    std::set<DEVINST> visited = {node.GetDevInst()};
    return zuLog.SetResult(ChildrenOf(node, *pNodes, pProgress, visited));
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

HRESULT CDevNodeManager::UninstallDevice(CDevNode node, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager::UninstallDevice");
  if (node.GetDevInst() == 0) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 2);
    // The node goes in first and its descendants are appended behind it. With the children B and
    // C, and D below B, the list is node, B, D, C, and removal runs C, D, B, node.
    std::list<CDevNode> nodes = {node};
    HRESULT hr = GetDeviceChildren(node, &nodes, &progress);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    hr = RemoveDevNodes(nodes, &progress);
    // A pending restart is not a failure here: the removals were done, and the code is passed on
    // to the caller.
    if (hr != S_OK && hr != ZU_E_DM_RESTART_REQUIRED) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    return zuLog.SetResult(hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

HRESULT CDevNodeManager::UninstallDeviceContainerNodes(const WCHAR* pszContainerId, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager::UninstallDeviceContainerNodes");
  try {
    ZuUtils::CProgressAggregator progress(pProgress, 1);
    const std::u16string wsContainer = pszContainerId ? pszContainerId : u"";
    std::list<CDevNode> nodes;
    {
      // The nodes are gathered first and removed only after the inner block has destroyed this
      // set, so no removal runs during the enumeration.
      HDEVINFO hSet = ZuWinApi::g_pSetupApi->SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
      if (hSet == INVALID_HANDLE_VALUE) return S_OK;
      CSetCloser closer(hSet);
      SP_DEVINFO_DATA data = {};
      data.cbSize = sizeof data;
      for (DWORD i = 0; ZuWinApi::g_pSetupApi->SetupDiEnumDeviceInfo(hSet, i, &data); ++i) {
        if (!progress.SetMessage(0)) break;
        const CDevNode node(data.DevInst);
        std::u16string wsValue;
        // Nodes without a readable value are skipped. The comparison is case-sensitive, so the
        // caller's text must match the stored spelling.
        if (node.GetEnumValue(u"ContainerID", wsValue) && wsValue == wsContainer) nodes.push_back(node);
      }
    }
    const HRESULT hr = RemoveDevNodes(nodes, &progress);
    if (hr != S_OK && hr != ZU_E_DM_RESTART_REQUIRED) return zuLog.SetResult(hr);
    if (!progress.NextStep(0)) return zuLog.SetResult(ZU_E_DM_CANCELLED);
    return zuLog.SetResult(hr);
  } catch (...) {
    return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  }
}

// Stops at the first real failure or cancellation; nodes removed up to then stay removed. A
// restart request is only remembered, so the remaining nodes are still processed and the request
// is reported at the end.
HRESULT CDevNodeManager::RemoveDevNodes(const std::list<CDevNode>& nodes, ZuUtils::IProgress* pProgress) {
  // An empty list counts as success and never sets up a progress with zero steps.
  if (nodes.empty()) return S_OK;
  ZuUtils::CProgressAggregator progress(pProgress, static_cast<DWORD>(nodes.size()));
  bool bRestart = false;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const HRESULT hr = RemoveDevNode(*it);
    if (hr == ZU_E_DM_RESTART_REQUIRED)
      bRestart = true;
    else if (FAILED(hr))
      return hr;
    if (!progress.NextStep(0)) return ZU_E_DM_CANCELLED;
  }
  return bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK;
}

// Opens the node by its device ID in a set of its own, runs the class installer's DIF_REMOVE on it
// and then reads the install flags to learn whether a restart is needed.
HRESULT CDevNodeManager::RemoveDevNode(CDevNode node) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeManager::RemoveDevNode");
  std::u16string wsId;
  // A node whose ID cannot be read is treated as having nothing to remove, so it does not stop the
  // rest of the list.
  if (!node.GetDeviceID(wsId)) return S_OK;
  GUID classGuid;
  const bool bHasClass = node.GetClassGUID(classGuid);
  // A set created with a class accepts only devices of that class; null leaves it open to any,
  // which a node without a class needs.
  HDEVINFO hSet = ZuWinApi::g_pSetupApi->SetupDiCreateDeviceInfoList(bHasClass ? &classGuid : nullptr, nullptr);
  if (hSet == INVALID_HANDLE_VALUE) {
    const DWORD dwError = ::GetLastError();
    ZU_LOG(ZuLogging::kLogError, u"CreateDeviceInfoList failed, err=%d", dwError);
    return zuLog.SetResult(MapWin32Error(dwError));
  }
  CSetCloser closer(hSet);
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  if (!ZuWinApi::g_pSetupApi->SetupDiOpenDeviceInfoW(hSet, wsId.c_str(), nullptr, 0, &data)) {
    const DWORD dwError = ::GetLastError();
    ZU_LOG(ZuLogging::kLogError, u"OpenDeviceInfo(%s) failed, err=%d", wsId.c_str(), dwError);
    return zuLog.SetResult(MapWin32Error(dwError));
  }
  SP_REMOVEDEVICE_PARAMS params = {};
  // The header's cbSize covers the header alone; the size of the whole structure goes separately
  // into the call below.
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
  params.Scope = DI_REMOVEDEVICE_GLOBAL;
  params.HwProfile = 0;
  // These parameters must be in place before DIF_REMOVE runs, because the installer reads the
  // scope from them. A failure is traced and the removal is still tried.
  if (!ZuWinApi::g_pSetupApi->SetupDiSetClassInstallParamsW(hSet, &data, &params.ClassInstallHeader, sizeof params))
    ZU_LOG(ZuLogging::kLogError, u"SetClassInstallParams failed, err=%d", ::GetLastError());
  if (!ZuWinApi::g_pSetupApi->SetupDiCallClassInstaller(DIF_REMOVE, hSet, &data)) {
    const DWORD dwError = ::GetLastError();
    ZU_LOG(ZuLogging::kLogError, u"CallClassInstaller(DIF_REMOVE) failed, err=%d", dwError);
    // A device that no longer exists is already in the wanted state, so this counts as success.
    // MapWin32Error has no case for it and would return ZU_E_DM_FAILURE, ending the whole list.
    return zuLog.SetResult(dwError == ERROR_NO_SUCH_DEVINST ? S_OK : MapWin32Error(dwError));
  }
  // The restart flags are set while the removal runs, so they can only be read afterwards.
  SP_DEVINSTALL_PARAMS_W install = {};
  install.cbSize = sizeof install;
  if (ZuWinApi::g_pSetupApi->SetupDiGetDeviceInstallParamsW(hSet, &data, &install) &&
      (install.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)) != 0)
    return zuLog.SetResult(ZU_E_DM_RESTART_REQUIRED);
  return S_OK;
}

}  // namespace ZuDeviceManager
