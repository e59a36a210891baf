/*
 * Guards the scanner objects that the whole process shares with one mutex: a device manager
 * counted in managerRefs_, and an interface table that one holder at a time owns. A holder calls
 * CreateTable, then Register for each interface; operations use Fetch until ReleaseTable ends the
 * cycle. Fetch takes no holder, so it reads whatever the current holder registered.
 */
#include "senddialog/scan/WiaInterfaceTable.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace CorvoXS {

CWiaProcessState& CWiaProcessState::Instance() {
  static CWiaProcessState* const state = new CWiaProcessState;  // outlives the controls of static objects
  return *state;
}

HRESULT CWiaProcessState::AcquireManager(IWiaDevMgr** out) {
  std::lock_guard lock(mutex_);
  *out = nullptr;
  if (manager_) {
    // Each pointer handed out carries one COM reference and one count in managerRefs_. The two
    // must move together, because ReleaseManager forgets manager_ when the count reaches zero.
    manager_->AddRef();
    ++managerRefs_;
    *out = manager_;
    return S_OK;
  }
  HRESULT hr = CoCreateInstance(CLSID_WiaDevMgr, nullptr, CLSCTX_LOCAL_SERVER, IID_IWiaDevMgr,
                                reinterpret_cast<void**>(&manager_));
  if (SUCCEEDED(hr) && manager_) {
    managerRefs_ = 1;
    *out = manager_;
  } else {
    manager_ = nullptr;
  }
  if (hr != S_OK) ZU_LOG_MODULE(ZuLogging::kLogError, u"CWiaScanControl - CoCreateInstance failed on CLSID_WiaDevMgr");
  return hr;
}

void CWiaProcessState::ReleaseManager(IWiaDevMgr* manager) {
  std::lock_guard lock(mutex_);
  if (!manager || manager != manager_ || managerRefs_ == 0) return;
  manager_->Release();
  if (--managerRefs_ == 0) manager_ = nullptr;
}

bool CWiaProcessState::HasManager() {
  std::lock_guard lock(mutex_);
  return manager_ != nullptr;
}

HRESULT CWiaProcessState::CreateTable(const void* holder) {
  std::lock_guard lock(mutex_);
  if (git_) return holder_ == holder ? S_FALSE : WIA_ERROR_BUSY;
  HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&git_));
  if (FAILED(hr) || !git_) {
    git_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  entries_.clear();
  holder_ = holder;
  return S_OK;
}

bool CWiaProcessState::HeldByOther(const void* holder) {
  std::lock_guard lock(mutex_);
  return git_ && holder_ != holder;
}

void CWiaProcessState::ReleaseTable(const void* holder) {
  std::lock_guard lock(mutex_);
  if (!git_ || holder_ != holder) return;
  // Revoking drops the table's reference on each interface, so it has to happen while git_ is
  // still alive.
  for (const auto& [key, entry] : entries_) git_->RevokeInterfaceFromGlobal(entry.cookie);
  entries_.clear();
  git_->Release();
  git_ = nullptr;
  holder_ = nullptr;
}

HRESULT CWiaProcessState::Register(int key, IUnknown* object, REFIID riid) {
  std::lock_guard lock(mutex_);
  if (!git_) return E_UNEXPECTED;
  if (!object || entries_.count(key)) return S_FALSE;
  DWORD cookie = 0;
  HRESULT hr = git_->RegisterInterfaceInGlobal(object, riid, &cookie);
  if (FAILED(hr)) return hr;
  entries_[key] = {cookie, riid};
  return S_OK;
}

HRESULT CWiaProcessState::Fetch(int key, REFIID riid, void** out) {
  std::lock_guard lock(mutex_);
  *out = nullptr;
  auto it = entries_.find(key);
  if (!git_ || it == entries_.end()) return S_FALSE;
  // The pointer is usable in the calling thread's apartment and carries a reference that the
  // caller must release; CTableRef does so in its destructor.
  return git_->GetInterfaceFromGlobal(it->second.cookie, riid, out);
}

}  // namespace CorvoXS
