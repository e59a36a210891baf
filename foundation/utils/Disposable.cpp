/*
 * Counts references on service objects and keeps live CDisposable objects in one process-wide set,
 * so that what is never released shows up in the trace. Construction and destruction add and
 * remove the object through Track, while AddRefImpl and DisposeImpl move the count. The set is
 * built by the first Track or GetCount. Its destructor reports what is left at process exit, after
 * which Instance gives null and tracking is skipped.
 */
#include "foundation/utils/Disposable.h"

#include <atomic>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Interlocked.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

enum SetState : int { kNotBuilt = 0, kLive = 1, kGone = 2 };

// Beside the set in constant-initialised storage, so that objects that end after the set (at process exit) find
// it gone instead of touching a destroyed set.
constinit std::atomic<int> g_setState{kNotBuilt};

}  // namespace

CDisposable::CDisposable() {
  CDisposableSet::Track(this, true);
}

CDisposable::~CDisposable() {
  CDisposableSet::Track(this, false);
}

LONG CDisposable::AddRefImpl() const {
  const LONG lCount = InterlockedIncrement(&m_lRefCount);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"%s (%p) ref is %d", GetWideTypeName().c_str(), this, lCount);
  return lCount;
}

LONG CDisposable::DisposeImpl() const {
  // The name is taken before the count drops: once it has, another thread's Dispose may delete the object.
  const std::u16string wsTypeName = GetWideTypeName();
  const LONG lCount = InterlockedDecrement(&m_lRefCount);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"%s (%p) ref is %d", wsTypeName.c_str(), this, lCount);
  // Two holders take the count from 2 to 1 and then to 0, and only the second call deletes. A call
  // that got another result must not touch a member any more, so the local lCount is tested before
  // m_bNoAutoDelete.
  if (lCount == 0 && !m_bNoAutoDelete) delete this;
  return lCount;
}

void CDisposable::SetNoAutoDeleteImpl(bool bNoAutoDelete) {
  m_bNoAutoDelete = bNoAutoDelete;
}

bool CDisposable::GetNoAutoDeleteImpl() const {
  return m_bNoAutoDelete;
}

const char* CDisposable::GetTypeName() const {
  return nullptr;
}

const std::u16string& CDisposable::GetWideTypeName() const {
  // The first call fixes the name for good; one made from a base constructor would reach a base
  // class's null name and cache the empty text.
  std::call_once(m_TypeNameOnce, [this] {
    if (const char* pszName = GetTypeName()) {
      for (const char* p = pszName; *p != '\0'; ++p)
        m_wsTypeName.push_back(static_cast<char16_t>(static_cast<signed char>(*p)));
    }
  });
  return m_wsTypeName;
}

LONG CDisposable::GetRefCount() const {
  return __atomic_load_n(&m_lRefCount, __ATOMIC_SEQ_CST);
}

CDisposableSet::CDisposableSet() {
  // The module must outlive the set, whose end writes the report: build it first, so that it ends later.
  ZuLogModule();
  ZuLogSourceFile();
  g_setState = kLive;
}

CDisposableSet::~CDisposableSet() {
  // Set before the report, so that a later Track call returns before it reaches m_Lock, which
  // ReportLeaks holds while it logs.
  g_setState = kGone;
  ReportLeaks();
  // The mutex is not recursive, so it can be taken here only after ReportLeaks has released it.
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Objects.clear();
}

CDisposableSet* CDisposableSet::Instance() {
  if (g_setState == kGone) return nullptr;
  static CDisposableSet s_set;
  return g_setState == kLive ? &s_set : nullptr;
}

void CDisposableSet::Track(const IDisposable* pObject, bool bAdd) {
  CDisposableSet* pSet = Instance();
  if (pSet == nullptr) return;
  std::lock_guard<std::mutex> guard(pSet->m_Lock);
  if (bAdd)
    pSet->m_Objects.insert(pObject);
  else
    pSet->m_Objects.erase(pObject);
}

size_t CDisposableSet::GetCount() {
  CDisposableSet* pSet = Instance();
  if (pSet == nullptr) return 0;
  std::lock_guard<std::mutex> guard(pSet->m_Lock);
  return pSet->m_Objects.size();
}

void CDisposableSet::ReportLeaks() {
  ZU_LOG_FUNCTION(u"ZuUtils::CDisposableSet::~CDisposableSet");
  std::lock_guard<std::mutex> guard(m_Lock);
  // This runs inside a destructor, where an escaping exception would terminate the process.
  try {
    for (const IDisposable* pObject : m_Objects) {
      // CDisposable derives virtually from IDisposable, so static_cast cannot go down to it.
      if (const CDisposable* pDisposable = dynamic_cast<const CDisposable*>(pObject)) {
        ZU_LOG(ZuLogging::kLogError, u"%s (%p) remains in object set with ref count of %d",
               pDisposable->GetWideTypeName().c_str(), pDisposable, pDisposable->GetRefCount());
      } else {
        ZU_LOG(ZuLogging::kLogError, u"%p remains in object set but could not be cast as CDisposable*", pObject);
      }
    }
  } catch (...) {
    ZU_LOG(ZuLogging::kLogException, u"Exception caught in CDisposableSet::~CDisposableSet()");
  }
}

}  // namespace ZuUtils

const char* IDisposableImpl::GetTypeName() const {
  return nullptr;
}
