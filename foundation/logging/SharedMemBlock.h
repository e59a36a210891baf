#pragma once
// A process-wide block shared by every log module of one image: a named mutex and a named file mapping whose
// names carry the image's base name and the process id, so they are never met by another process or image.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuLogging {

// What a block holds; counts the modules attached to it.
class CSharedMemBlockBase {
 public:
  virtual ~CSharedMemBlockBase() = default;

  DWORD m_dwRefCount = 0;
};

class CSharedMemBlock {
 public:
  enum class Kind { RegValues, ExtMonitor };
  using Creator = CSharedMemBlockBase* (*)();

  explicit CSharedMemBlock(Kind kind) : m_Kind(kind) {}
  // Closes the mutex handle.
  ~CSharedMemBlock();
  CSharedMemBlock(const CSharedMemBlock&) = delete;
  CSharedMemBlock& operator=(const CSharedMemBlock&) = delete;

  // Attaches this module: the first one builds the contents with `create`. Null when the mutex is not obtained
  // within 50 ms or the mapping cannot be made; the module then has no block.
  CSharedMemBlockBase* Open(Creator create);
  // Takes the block's mutex (at most 50 ms; at once when this module holds it already). Null on failure.
  CSharedMemBlockBase* Lock();
  void Unlock();
  // Detaches this module (at its destruction): the last one destroys the contents. Without the mutex within
  // 50 ms the block is left as it is.
  void Release();

  CSharedMemBlockBase* Contents() const;
  bool IsOpen() const { return m_pView != nullptr; }

  // Names of the block's objects: the image's base name, "[pid]", "RegValues" or "ExtMonitor", then "Lock" or
  // "MappedFile".
  static std::u16string MutexName(Kind kind);
  static std::u16string MappingName(Kind kind);

 private:
  Kind m_Kind;
  bool m_bLocked = false;
  HANDLE m_hMapping = nullptr;
  HANDLE m_hMutex = nullptr;
  void* m_pView = nullptr;
};

}  // namespace ZuLogging
