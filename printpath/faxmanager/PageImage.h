#pragma once
// A stage file held in memory: the very bytes the file would hold, so that a stage whose file is not kept hands
// its page to the next stage without writing and reading it back, and a kept one is written unchanged. The bytes
// are held whole, or made a band at a time as they are read (a page that need never be held whole).
#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

// A file's bytes made as they are asked for.
class IPageBytes {
 public:
  virtual ~IPageBytes() = default;
  virtual size_t Size() const = 0;
  // Up to cb bytes from position (fewer at the end, none past it): *ppb points at them, in pbScratch (cb bytes)
  // or in a buffer of the source's own, valid until the next call. False when they cannot be made.
  virtual bool Read(size_t position, BYTE* pbScratch, size_t cb, const BYTE** ppb, size_t* pcbRead) = 0;
};

class CPageImage {
 public:
  // cb bytes, not cleared (the writer fills every one); false (image unchanged) when memory cannot be had.
  bool Allocate(size_t cb);
  // The bytes made by source from now on.
  void Stream(std::unique_ptr<IPageBytes> pSource);
  void Release();
  // Drops the bytes from cb on (cb not above the size), keeping the allocation; not for a streamed image.
  void Truncate(size_t cb) { m_cb = cb < m_cb ? cb : m_cb; }
  bool Empty() const { return m_cb == 0; }
  bool Streamed() const { return m_pStream != nullptr; }
  // Null for a streamed image.
  BYTE* Data() { return m_pb.get(); }
  const BYTE* Data() const { return m_pb.get(); }
  size_t Size() const { return m_cb; }
  // As IPageBytes::Read; bytes held whole are pointed at where they are.
  bool Read(size_t position, BYTE* pbScratch, size_t cb, const BYTE** ppb, size_t* pcbRead) const;

  // Over any existing file; a file that could not be written whole is removed.
  bool WriteToFile(const std::u16string& wsPath) const;

 private:
  std::unique_ptr<BYTE[]> m_pb;
  std::unique_ptr<IPageBytes> m_pStream;
  size_t m_cb = 0;
};

}  // namespace ZuFax
