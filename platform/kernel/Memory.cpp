/*
 * Serves the Global and Local memory calls from the C heap. One table leads from handle to block
 * and a second from data address back to handle; both are guarded by one mutex and have to change
 * together whenever a block is made, moved or freed. A handle is looked up before anything it
 * points to is touched, which is how an unknown one becomes an error.
 */
#include "platform/kernel/Memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/WinError.h"

namespace {

// The size is the one asked for, which may be 0. The lock count is used for moveable blocks only.
struct Block {
  void* data;
  SIZE_T size;
  bool moveable;
  unsigned locks;
};

struct Heap {
  std::mutex lock;
  std::unordered_map<void*, Block> byHandle;
  std::unordered_map<void*, void*> handleByData;
};

Heap& TheHeap() {
  static auto* heap = new Heap;
  return *heap;
}

// Call with the heap's lock held; the pointer is good until the block's record is erased.
Block* Find(Heap& h, void* handle) {
  auto it = h.byHandle.find(handle);
  return it == h.byHandle.end() ? nullptr : &it->second;
}

void* Allocate(UINT flags, SIZE_T bytes) {
  // A request for 0 bytes still gets one byte, so success has an address of its own to return.
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  // A moveable block's handle is an address of its own that is never the data's.
  void* handle = moveable ? static_cast<void*>(new char) : data;
  h.byHandle[handle] = Block{data, bytes, moveable, 0};
  h.handleByData[data] = handle;
  return handle;
}

void* ReAllocate(void* handle, SIZE_T bytes, UINT flags) {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  Block* b = Find(h, handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!b->moveable && bytes > b->size && !(flags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // On failure realloc leaves the old memory alone, and the records still describe it.
  void* data = std::realloc(b->data, bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Clears only the added part: growing from 16 to 64 bytes zeroes bytes 16 to 63.
  if ((flags & GMEM_ZEROINIT) && bytes > b->size) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  Block moved = *b;
  // Old records go before new ones are written: realloc may return the same address, and erasing
  // afterwards would remove the new record.
  h.handleByData.erase(b->data);
  moved.data = data;
  moved.size = bytes;
  if (moved.moveable) {
    h.byHandle[handle] = moved;
    h.handleByData[data] = handle;
    return handle;
  }
  h.byHandle.erase(handle);
  h.byHandle[data] = moved;
  h.handleByData[data] = data;
  return data;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Allocate(uFlags, dwBytes); }
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return ReAllocate(hMem, dwBytes, uFlags); }

LPVOID GlobalLock(HGLOBAL hMem) {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  Block* b = Find(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  Block* b = Find(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // After two locks, the first unlock returns TRUE, the second FALSE with NO_ERROR and a third
  // FALSE with ERROR_NOT_LOCKED.
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  Block* b = Find(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  std::free(b->data);
  h.handleByData.erase(b->data);
  // A moveable handle is a one-byte allocation of its own and is released separately from the
  // data.
  if (b->moveable) delete static_cast<char*>(hMem);
  h.byHandle.erase(hMem);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  Block* b = Find(h, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

// Matches only the start of a block's data, not an address inside it.
HGLOBAL GlobalHandle(LPCVOID pMem) {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.handleByData.find(const_cast<void*>(pMem));
  if (it == h.handleByData.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

// Plain forwarding works because the LMEM flags have the same values as their GMEM counterparts.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags, uBytes); }
HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return GlobalReAlloc(hMem, uBytes, uFlags); }
LPVOID LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
BOOL LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
HLOCAL LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
SIZE_T LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
