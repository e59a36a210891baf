#pragma once
// The state every scanner control of the process shares, under one lock: the WIA device manager (counted by
// the controls that took it) and the interface table of the one open device (a global interface table and a
// map from a fixed key to a registration).
#include <map>
#include <mutex>

#include "platform/wia/Wia.h"

namespace CorvoXS {

enum WiaTableKey : int {
  kKeyScanItem = 0,         // IWiaItem, the root's first child
  kKeyScanItemStorage = 1,  // its IWiaPropertyStorage
  kKeyRootStorage = 4,      // the root item's IWiaPropertyStorage
};

class CWiaProcessState {
 public:
  static CWiaProcessState& Instance();

  // The shared manager with one more reference for the caller; creates it when there is none. Any success of
  // its creation keeps it.
  HRESULT AcquireManager(IWiaDevMgr** out);
  void ReleaseManager(IWiaDevMgr* manager);
  bool HasManager();

  // WIA_ERROR_BUSY when another holder has the table; S_FALSE when the holder has it already.
  HRESULT CreateTable(const void* holder);
  bool HeldByOther(const void* holder);
  // Revokes every registration; nothing when holder doesn't hold the table.
  void ReleaseTable(const void* holder);
  // S_FALSE (left alone) when the key has an entry or the interface is null.
  HRESULT Register(int key, IUnknown* object, REFIID riid);
  // S_FALSE with *out null when the key has no entry (or there is no table).
  HRESULT Fetch(int key, REFIID riid, void** out);

 private:
  struct Entry {
    DWORD cookie;
    IID iid;
  };
  std::recursive_mutex mutex_;
  IWiaDevMgr* manager_ = nullptr;
  ULONG managerRefs_ = 0;
  IGlobalInterfaceTable* git_ = nullptr;
  const void* holder_ = nullptr;
  std::map<int, Entry> entries_;
};

// An interface fetched from the table, released when it goes out of scope.
template <class T>
class CTableRef {
 public:
  CTableRef() = default;
  CTableRef(const CTableRef&) = delete;
  CTableRef& operator=(const CTableRef&) = delete;
  ~CTableRef() {
    if (p_) p_->Release();
  }
  HRESULT Fetch(int key, REFIID riid) {
    return CWiaProcessState::Instance().Fetch(key, riid, reinterpret_cast<void**>(&p_));
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace CorvoXS
