#pragma once
// The process's parent and child relations of every device node, present or not, rebuilt from the nodes'
// "ParentIdPrefix" values whenever a query finds them stale. Locks: children map first, then parent map.
#include <list>
#include <map>
#include <mutex>

#include "platform/setupapi/SetupApi.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceManager {

class CDevNodeCache {
 public:
  CDevNodeCache() = default;
  virtual ~CDevNodeCache() = default;
  CDevNodeCache(const CDevNodeCache&) = delete;
  CDevNodeCache& operator=(const CDevNodeCache&) = delete;

  // Rebuilds the maps when forced or when they no longer fit the node; may throw std::bad_alloc.
  void RefreshMap(DEVINST dnNode, ZuUtils::IProgress* pProgress, bool bForce);

  bool GetParent(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnParent);
  bool GetFirstChild(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnChild);
  bool GetNextSibling(DEVINST dnNode, ZuUtils::IProgress* pProgress, DEVINST& dnSibling);

 private:
  bool IsStale(DEVINST dnNode, bool bForce);
  void Rebuild(ZuUtils::IProgress* pProgress);
  bool ParentLocked(DEVINST dnNode, DEVINST& dnParent);

  std::map<DEVINST, std::list<DEVINST>> m_children;
  std::map<DEVINST, DEVINST> m_parents;
  std::mutex m_childrenLock;
  std::mutex m_parentLock;
};

}  // namespace ZuDeviceManager
