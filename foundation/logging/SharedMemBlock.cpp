#include "foundation/logging/SharedMemBlock.h"

#include <new>

#include "platform/base/WideText.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Module.h"

namespace ZuLogging {
namespace {

constexpr DWORD kLockWaitMs = 50;
constexpr DWORD kSlotMagic = 0x5A4C4F47;  // "ZLOG"

// What the mapping holds. Each module maps its own view, at its own address, so the contents cannot live in
// the view itself (strings and maps point into themselves): the view keeps the address of the heap object
// that the modules of this process share.
struct BlockSlot {
  DWORD dwMagic;
  DWORD dwProcessId;
  CSharedMemBlockBase* pContents;
};

DWORD MappingSize(CSharedMemBlock::Kind kind) { return kind == CSharedMemBlock::Kind::RegValues ? 208 : 112; }
static_assert(sizeof(BlockSlot) <= 112);

// The file name of the image that holds this code, without its extension.
std::u16string ImageBaseName() {
  HMODULE hModule = nullptr;
  WCHAR szPath[MAX_PATH] = {};
  static const int s_anchor = 0;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&s_anchor), &hModule) == FALSE ||
      GetModuleFileNameW(hModule, szPath, MAX_PATH) == 0) {
    return u"ZuLogging";
  }
  std::u16string path(szPath);
  size_t slash = path.find_last_of(u"\\/");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string BaseName(CSharedMemBlock::Kind kind) {
  return ImageBaseName() + zu::FormatW(u"[%ld]", static_cast<LONG>(GetCurrentProcessId())) +
         (kind == CSharedMemBlock::Kind::RegValues ? u"RegValues" : u"ExtMonitor");
}

bool TakeMutex(HANDLE hMutex) {
  DWORD wait = WaitForSingleObject(hMutex, kLockWaitMs);
  return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0;
}

}  // namespace

std::u16string CSharedMemBlock::MutexName(Kind kind) { return BaseName(kind) + u"Lock"; }
std::u16string CSharedMemBlock::MappingName(Kind kind) { return BaseName(kind) + u"MappedFile"; }

CSharedMemBlock::~CSharedMemBlock() {
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

CSharedMemBlockBase* CSharedMemBlock::Open(Creator create) {
  if (m_pView != nullptr) return Contents();
  if (m_hMutex == nullptr) m_hMutex = CreateMutexW(nullptr, FALSE, MutexName(m_Kind).c_str());
  if (m_hMutex == nullptr || !TakeMutex(m_hMutex)) return nullptr;
  HANDLE hMapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, MappingSize(m_Kind), MappingName(m_Kind).c_str());
  void* pView = hMapping != nullptr ? MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
  CSharedMemBlockBase* pContents = nullptr;
  if (pView != nullptr) {
    auto* pSlot = static_cast<BlockSlot*>(pView);
    // A slot that is not ours (left over, or emptied by the last module that left) is built afresh.
    if (pSlot->dwMagic != kSlotMagic || pSlot->dwProcessId != GetCurrentProcessId() || pSlot->pContents == nullptr) {
      pSlot->pContents = create();
      pSlot->dwProcessId = GetCurrentProcessId();
      pSlot->dwMagic = pSlot->pContents != nullptr ? kSlotMagic : 0;
    }
    pContents = pSlot->pContents;
  }
  if (pContents == nullptr) {
    if (pView != nullptr) UnmapViewOfFile(pView);
    if (hMapping != nullptr) CloseHandle(hMapping);
    ReleaseMutex(m_hMutex);
    return nullptr;
  }
  ++pContents->m_dwRefCount;
  m_hMapping = hMapping;
  m_pView = pView;
  ReleaseMutex(m_hMutex);
  return pContents;
}

CSharedMemBlockBase* CSharedMemBlock::Contents() const {
  return m_pView != nullptr ? static_cast<BlockSlot*>(m_pView)->pContents : nullptr;
}

CSharedMemBlockBase* CSharedMemBlock::Lock() {
  if (m_pView == nullptr) return nullptr;
  if (!m_bLocked) {
    if (!TakeMutex(m_hMutex)) return nullptr;
    m_bLocked = true;
  }
  return Contents();
}

void CSharedMemBlock::Unlock() {
  if (!m_bLocked) return;
  m_bLocked = false;
  ReleaseMutex(m_hMutex);
}

void CSharedMemBlock::Release() {
  if (m_pView == nullptr) return;
  if (!m_bLocked && !TakeMutex(m_hMutex)) return;
  m_bLocked = false;
  auto* pSlot = static_cast<BlockSlot*>(m_pView);
  if (pSlot->pContents != nullptr && --pSlot->pContents->m_dwRefCount == 0) {
    delete pSlot->pContents;
    pSlot->pContents = nullptr;
    pSlot->dwMagic = 0;
  }
  UnmapViewOfFile(m_pView);
  m_pView = nullptr;
  ReleaseMutex(m_hMutex);
  CloseHandle(m_hMapping);
  m_hMapping = nullptr;
}

}  // namespace ZuLogging
