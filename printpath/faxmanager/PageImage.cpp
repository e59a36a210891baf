/*
 * Holds a stage file's bytes either as one block or behind an IPageBytes source that makes them on
 * request. Allocate and Stream each drop the other form, so at most one is present, and m_cb gives
 * the size for both.
 */
#include "printpath/faxmanager/PageImage.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/file/FileSystem.h"
#include "printpath/faxmanager/FileHandle.h"

namespace ZuFax {

bool CPageImage::Allocate(size_t cb) {
  std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cb == 0 ? 1 : cb]);
  if (!pb) return false;
  m_pb = std::move(pb);
  m_pStream.reset();
  m_cb = cb;
  return true;
}

void CPageImage::Stream(std::unique_ptr<IPageBytes> pSource) {
  m_pb.reset();
  // The size is taken before the pointer is moved away; a null source leaves an empty image.
  m_cb = pSource ? pSource->Size() : 0;
  m_pStream = std::move(pSource);
}

void CPageImage::Release() {
  m_pb.reset();
  m_pStream.reset();
  m_cb = 0;
}

bool CPageImage::Read(size_t position, BYTE* pbScratch, size_t cb, const BYTE** ppb, size_t* pcbRead) const {
  if (m_pStream) return m_pStream->Read(position, pbScratch, cb, ppb, pcbRead);
  // A position at or past the end gives 0 bytes and still succeeds.
  const size_t left = position < m_cb ? m_cb - position : 0;
  *pcbRead = std::min(cb, left);
  *ppb = left != 0 ? m_pb.get() + position : pbScratch;
  return true;
}

bool CPageImage::WriteToFile(const std::u16string& wsPath) const {
  CFileHandle file;
  if (!file.Create(wsPath)) return false;
  bool ok = true;
  if (m_pStream) {
    constexpr size_t kBlock = 1u << 20;
    std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[kBlock]);
    ok = scratch != nullptr;
    for (size_t at = 0; ok && at < m_cb;) {
      const BYTE* pb = nullptr;
      size_t cb = 0;
      // A source that delivers nothing before the end counts as a failure, since the loop would
      // otherwise never advance.
      ok = m_pStream->Read(at, scratch.get(), kBlock, &pb, &cb) && cb != 0 &&
           file.WriteExactly(pb, static_cast<DWORD>(cb));
      at += cb;
    }
  } else {
    constexpr size_t kBlock = 1u << 30;  // one write's DWORD count
    for (size_t at = 0; ok && at < m_cb; at += kBlock)
      ok = file.WriteExactly(m_pb.get() + at, static_cast<DWORD>(std::min(kBlock, m_cb - at)));
  }
  // Close comes first in the expression so that it runs even after a failed write, ahead of the
  // delete.
  ok = file.Close() && ok;
  if (!ok) DeleteFileW(wsPath.c_str());  // a page cut short would pass for a whole one
  return ok;
}

}  // namespace ZuFax
