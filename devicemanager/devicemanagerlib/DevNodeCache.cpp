/*
 * Works out the device tree by matching the ParentIdPrefix value of one node against the instance
 * ids of the others. Each query first calls RefreshMap, which checks the node's entries against
 * the registry and rebuilds both maps from a full enumeration when they no longer fit, and then
 * looks up the answer. RefreshMap holds both locks, children before parents; the lookups take one
 * at a time.
 */
#include "devicemanager/devicemanagerlib/DevNodeCache.h"

#include <vector>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/winapi/SetupApi.h"
#include "platform/base/WideCType.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// Folded keys let the rebuild compare prefixes exactly and still ignore case.
std::u16string Folded(const std::u16string& ws) {
  std::u16string up = ws;
  for (WCHAR& c : up) c = static_cast<WCHAR>(towupper(c));
  return up;
}

// An empty result stands for a missing as well as an unreadable value, and such a node owns no
// children.
std::u16string PrefixOf(DEVINST dn) {
  std::u16string ws;
  return CDevNode(dn).GetEnumValue(u"ParentIdPrefix", ws) ? ws : std::u16string();
}

std::u16string InstancePartOf(DEVINST dn) {
  std::u16string ws;
  return CDevNode(dn).GetInstanceIDPart(ws) ? ws : std::u16string();
}

// Destroys a device information set; a failure is only traced.
void DestroySet(HDEVINFO hSet) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CDevNodeCache::RefreshMap");
  if (!ZuWinApi::g_pSetupApi->SetupDiDestroyDeviceInfoList(hSet))
    ZU_LOG(ZuLogging::kLogError, u"DestroyDeviceInfoList failed with err = %d", ::GetLastError());
}

}  // namespace

// Reads both maps without locking, so the caller must hold both locks.
bool CDevNodeCache::IsStale(DEVINST dnNode, bool bForce) {
  if (bForce) return true;
  auto itParent = m_parents.find(dnNode);
  if (itParent == m_parents.end()) return true;
  const std::u16string wsInstance = InstancePartOf(dnNode);
  // A parent of 0 means none and has no child list, so this test is passed over for nodes without
  // a parent.
  if (m_children.count(itParent->second) != 0) {
    const std::u16string wsPrefix = PrefixOf(itParent->second);
    if (wsPrefix.empty() || !StartsWithNoCase(wsInstance, wsPrefix)) return true;
  }
  const std::u16string wsOwnPrefix = PrefixOf(dnNode);
  auto itChildren = m_children.find(dnNode);
  // Having no child list is right only as long as the node has no prefix; a prefix that has
  // appeared since calls for a rebuild.
  if (itChildren == m_children.end()) return !wsOwnPrefix.empty();
  // An empty list is not trusted either, as a child may have arrived. A node with a prefix but no
  // children thus rebuilds at each query.
  if (wsOwnPrefix.empty() || itChildren->second.empty()) return true;
  for (DEVINST dnChild : itChildren->second)
    if (!StartsWithNoCase(InstancePartOf(dnChild), wsOwnPrefix)) return true;
  return false;
}

void CDevNodeCache::Rebuild(ZuUtils::IProgress* pProgress) {
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  // Cleared before the enumeration, so when that fails the queries find nothing rather than old
  // links.
  m_children.clear();
  m_parents.clear();
  HDEVINFO hSet =
      ZuWinApi::g_pSetupApi->SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PROFILE);
  if (hSet == INVALID_HANDLE_VALUE) return;
  try {
    std::map<std::u16string, DEVINST> prefixes;  // folded prefix -> its node
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof data;
    for (DWORD i = 0; ZuWinApi::g_pSetupApi->SetupDiEnumDeviceInfo(hSet, i, &data); ++i) {
      progress.SetMessage(0);
      m_parents[data.DevInst] = 0;
      const std::u16string wsPrefix = PrefixOf(data.DevInst);
      if (wsPrefix.empty()) continue;
      // Creates an empty list, which marks the node as a possible parent for IsStale even if no
      // child turns up.
      m_children[data.DevInst];
      // Of two nodes with the same folded prefix, the first enumerated keeps it.
      prefixes.emplace(Folded(wsPrefix), data.DevInst);
    }
    progress.NextStep(0);
    if (!m_parents.empty()) {
      ZuUtils::CProgressAggregator perNode(&progress, static_cast<DWORD>(m_parents.size()));
      for (auto& [dnNode, dnParent] : m_parents) {
        const std::u16string wsInstance = Folded(InstancePartOf(dnNode));
        // The prefixes come in sorted order and the first fit wins: for instance "7&12&0", the
        // prefix "7&1" is taken before "7&12".
        for (const auto& [wsPrefix, dnOwner] : prefixes) {
          // A node is never its own child.
          if (dnOwner == dnNode || wsInstance.compare(0, wsPrefix.size(), wsPrefix) != 0) continue;
          m_children[dnOwner].push_back(dnNode);
          // This is a reference into m_parents, so the assignment records the parent there.
          dnParent = dnOwner;
          break;
        }
        perNode.NextStep(0);
      }
    }
  } catch (...) {
    DestroySet(hSet);
    throw;
  }
  DestroySet(hSet);
}

void CDevNodeCache::RefreshMap(DEVINST dnNode, ZuUtils::IProgress* pProgress, bool bForce) {
  // Any code that needs both locks must take them in this order, or two threads could block each
  // other.
  std::lock_guard<std::mutex> childrenGuard(m_childrenLock);
  std::lock_guard<std::mutex> parentGuard(m_parentLock);
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  const bool bStale = IsStale(dnNode, bForce);
  progress.NextStep(0);
  if (bStale) Rebuild(&progress);
  progress.NextStep(0);
}

bool CDevNodeCache::ParentLocked(DEVINST dnNode, DEVINST& dnParent) {
  // Takes the lock itself, so it must not be called with m_parentLock held: the mutex is not
  // recursive.
  std::lock_guard<std::mutex> guard(m_parentLock);
  auto it = m_parents.find(dnNode);
  if (it == m_parents.end() || it->second == 0) return false;
  dnParent = it->second;
  return true;
}

bool CDevNodeCache::GetParent(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnParent) {
  RefreshMap(dnNode, pProgress, false);
  return ParentLocked(dnNode, dnParent);
}

bool CDevNodeCache::GetFirstChild(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnChild) {
  RefreshMap(dnNode, pProgress, false);
  // Another thread may have rebuilt the maps since RefreshMap let go of the locks, so the node is
  // looked up afresh and may be missing.
  std::lock_guard<std::mutex> guard(m_childrenLock);
  auto it = m_children.find(dnNode);
  if (it == m_children.end() || it->second.empty()) return false;
  dnChild = it->second.front();
  return true;
}

bool CDevNodeCache::GetNextSibling(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnSibling) {
  RefreshMap(dnNode, pProgress, false);
  DEVINST dnParent = 0;
  // Siblings are found through the parent's list, so a node without a parent has none.
  if (!ParentLocked(dnNode, dnParent)) return false;
  std::lock_guard<std::mutex> guard(m_childrenLock);
  auto it = m_children.find(dnParent);
  if (it == m_children.end()) return false;
  for (auto itChild = it->second.begin(); itChild != it->second.end(); ++itChild) {
    if (*itChild != dnNode) continue;
    // The last child has no next one: in a list of 12, 15 and 20, node 15 gives 20, and 20 gives
    // false.
    if (++itChild == it->second.end()) return false;
    dnSibling = *itChild;
    return true;
  }
  return false;
}

}  // namespace ZuDeviceManager
