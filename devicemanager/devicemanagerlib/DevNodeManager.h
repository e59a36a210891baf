#pragma once
// Lists device nodes, collects a node's descendants and removes nodes. Every operation returns a device-manager
// code; out of memory is ZU_E_DM_OUTOFMEMORY and any other exception ZU_E_DM_NOT_INITIALIZED.
#include <list>
#include <set>

#include "devicemanager/devicemanagerlib/DevNode.h"

namespace ZuDeviceManager {

class CDevNodeManager {
 public:
  CDevNodeManager() = default;
  virtual ~CDevNodeManager() = default;

  // Appends the nodes of the class (null: every class) and enumerator (null: any), present or not.
  virtual HRESULT GetDevices(const GUID* pClass, const WCHAR* pszEnumerator, std::list<CDevNode>* pNodes,
                             ZuUtils::IProgress* pProgress);
  // Appends every descendant in depth-first pre-order.
  virtual HRESULT GetDeviceChildren(CDevNode node, std::list<CDevNode>* pNodes, ZuUtils::IProgress* pProgress);
  // Removes the node's descendants, then the node; ZU_E_DM_RESTART_REQUIRED when a removal asks for a restart.
  virtual HRESULT UninstallDevice(CDevNode node, ZuUtils::IProgress* pProgress);
  // Removes every node whose "ContainerID" equals the text exactly.
  virtual HRESULT UninstallDeviceContainerNodes(const WCHAR* pszContainerId, ZuUtils::IProgress* pProgress);

  // Removes the list from its last node to its first.
  HRESULT RemoveDevNodes(const std::list<CDevNode>& nodes, ZuUtils::IProgress* pProgress);
  HRESULT RemoveDevNode(CDevNode node);
  static HRESULT MapWin32Error(DWORD dwError);

 private:
  HRESULT ChildrenOf(const CDevNode& node, std::list<CDevNode>& nodes, ZuUtils::IProgress* pProgress,
                     std::set<DEVINST>& visited);
};

}  // namespace ZuDeviceManager
