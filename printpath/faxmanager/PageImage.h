#pragma once
// A stage file held in memory: the very bytes the file would hold, so that a stage whose file is not kept hands
// its page to the next stage without writing and reading it back, and a kept one is written unchanged.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

class CPageImage {
 public:
  // cb bytes, not cleared (the writer fills every one); false (image unchanged) when memory cannot be had.
  bool Allocate(size_t cb);
  void Release();
  // Drops the bytes from cb on (cb not above the size), keeping the allocation.
  void Truncate(size_t cb) { m_cb = cb < m_cb ? cb : m_cb; }
  bool Empty() const { return m_cb == 0; }
  BYTE* Data() { return m_pb.get(); }
  const BYTE* Data() const { return m_pb.get(); }
  size_t Size() const { return m_cb; }

  // Over any existing file; a file that could not be written whole is removed.
  bool WriteToFile(const std::u16string& wsPath) const;

 private:
  std::unique_ptr<BYTE[]> m_pb;
  size_t m_cb = 0;
};

}  // namespace ZuFax
