/*
 * Implements an in-memory IStream whose bytes live in a global memory block. CreateStreamOnHGlobal
 * wraps a handle, given or newly allocated, in a Block for the first HGlobalStream; Clone makes
 * further streams that share the Block through a shared_ptr. Read and Write work out a range from
 * the stream's own position and the shared size, then leave the copying to Block::Transfer, with
 * Block::Resize run first when a write passes the end. One mutex in the Block covers its handle,
 * its size and the positions of its streams.
 */
#include "platform/com/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/kernel/Memory.h"

namespace {

// Largest size Resize accepts and largest position Seek accepts; the value itself passes, one byte
// more is refused.
constexpr ULONGLONG kMaxSize = 0xFFFFFFFFull;

// The memory block that a stream and its clones share.
struct Block {
  HGLOBAL handle = nullptr;
  bool deleteOnRelease = false;
  ULONGLONG size = 0;
  // Not recursive: Resize and Transfer run with it already held and must not lock it, and a method
  // that holds it must not call Read or Write on a stream of the same block.
  std::mutex mutex;

  ~Block() {
    if (deleteOnRelease && handle) GlobalFree(handle);
  }

  // Grows (zero-filled) or shrinks the block to `bytes`; the caller holds the mutex.
  HRESULT Resize(ULONGLONG bytes) {
    if (bytes > kMaxSize) return STG_E_MEDIUMFULL;
    if (bytes == size) return S_OK;
    HGLOBAL moved = GlobalReAlloc(handle, static_cast<SIZE_T>(bytes), GMEM_MOVEABLE);
    if (!moved) return E_OUTOFMEMORY;
    handle = moved;  // a fixed block may move to a new handle
    if (bytes > size) {
      // GlobalReAlloc without GMEM_ZEROINIT leaves the added bytes undefined, hence the explicit
      // fill before size is raised.
      auto* data = static_cast<BYTE*>(GlobalLock(handle));
      if (!data) return E_OUTOFMEMORY;
      std::memset(data + size, 0, static_cast<size_t>(bytes - size));
      GlobalUnlock(handle);
    }
    size = bytes;
    return S_OK;
  }

  // Copies between the block and `buffer` at `offset`; the range lies inside the block.
  HRESULT Transfer(ULONGLONG offset, void* buffer, ULONG count, bool toBlock) {
    if (count == 0) return S_OK;
    auto* data = static_cast<BYTE*>(GlobalLock(handle));
    if (!data) return E_OUTOFMEMORY;
    if (toBlock)
      std::memcpy(data + offset, buffer, count);
    else
      std::memcpy(buffer, data + offset, count);
    GlobalUnlock(handle);
    return S_OK;
  }
};

class HGlobalStream final : public zu::com::ComObject<zu::com::Answer<IStream, IID_ISequentialStream, IID_IStream>> {
 public:
  HGlobalStream(std::shared_ptr<Block> block, ULONGLONG position) : block_(std::move(block)), position_(position) {}

  HGLOBAL Handle() {
    std::lock_guard lock(block_->mutex);
    return block_->handle;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(block_->mutex);
    // A position at or past the end leaves nothing to read, which gives S_OK and a count of 0.
    // With size 10, position 8 and cb 5, available is 2 and so is n.
    ULONGLONG available = position_ < block_->size ? block_->size - position_ : 0;
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, available));
    HRESULT hr = block_->Transfer(position_, pv, n, false);
    if (FAILED(hr)) return hr;
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv) return STG_E_INVALIDPOINTER;
    if (cb == 0) return S_OK;
    std::lock_guard lock(block_->mutex);
    // With size 10, position 15 and cb 5, end is 20: Resize zero-fills bytes 10 to 19, then
    // Transfer writes 15 to 19, so the gap 10 to 14 reads as zeroes. position_ moves only after
    // both succeed.
    ULONGLONG end = position_ + cb;
    if (end > block_->size) {
      HRESULT hr = block_->Resize(end);
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = block_->Transfer(position_, const_cast<void*>(pv), cb, true);
    if (FAILED(hr)) return hr;
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard lock(block_->mutex);
    LONGLONG base = 0;
    switch (dwOrigin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(block_->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = 0;
    // The move is signed, so the sum may overflow or fall below 0: from position 10 a move of -11
    // gives -1 and is refused, with position_ unchanged.
    if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0 ||
        static_cast<ULONGLONG>(target) > kMaxSize)
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  // Positions are left alone, so after shrinking a stream may stand past the end, where Read
  // returns 0 bytes.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override {
    std::lock_guard lock(block_->mutex);
    return block_->Resize(libNewSize.QuadPart);
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    if (!pstm) return STG_E_INVALIDPOINTER;
    ULONGLONG left = cb.QuadPart;
    std::vector<BYTE> chunk(64 * 1024);
    // Read through a buffer and without holding the lock: the target may be a clone of this stream.
    while (left > 0) {
      ULONG got = 0;
      HRESULT hr = Read(chunk.data(), static_cast<ULONG>(std::min<ULONGLONG>(left, chunk.size())), &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      if (pcbRead) pcbRead->QuadPart += got;
      ULONG put = 0;
      hr = pstm->Write(chunk.data(), got, &put);
      // Added before hr is checked, so that a partial count from a failed Write still reaches the
      // caller.
      if (pcbWritten) pcbWritten->QuadPart += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD) override {
    if (!pstatstg) return STG_E_INVALIDPOINTER;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    pstatstg->type = STGTY_STREAM;
    std::lock_guard lock(block_->mutex);
    pstatstg->cbSize.QuadPart = block_->size;
    pstatstg->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(block_->mutex);
    *ppstm = new HGlobalStream(block_, position_);
    return S_OK;
  }

 private:
  ~HGlobalStream() = default;

  std::shared_ptr<Block> block_;
  ULONGLONG position_;  // guarded by the block's mutex
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  auto block = std::make_shared<Block>();
  if (hGlobal) {
    // GlobalSize returns 0 both for an empty block and for a bad handle; only the last error tells
    // them apart, so an old error must be cleared first.
    SetLastError(ERROR_SUCCESS);
    SIZE_T size = GlobalSize(hGlobal);
    if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
    block->handle = hGlobal;
    block->size = size;
  } else {
    block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block->handle) return E_OUTOFMEMORY;
  }
  // Set only once the checks have passed: an earlier return destroys the Block, which must not
  // free the caller's handle.
  block->deleteOnRelease = fDeleteOnRelease != FALSE;
  *ppstm = new HGlobalStream(std::move(block), 0);
  return S_OK;
}

// A null pointer or another kind of IStream fails the cast and gives E_INVALIDARG. The handle
// still belongs to the Block, and a later write or SetSize may replace it.
HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  auto* stream = dynamic_cast<HGlobalStream*>(pstm);
  if (!stream) return E_INVALIDARG;
  *phglobal = stream->Handle();
  return S_OK;
}
