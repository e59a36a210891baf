#include "printpath/faxmanager/PageImage.h"

#include <algorithm>
#include <new>

#include "platform/file/FileSystem.h"
#include "printpath/faxmanager/FileHandle.h"

namespace ZuFax {

bool CPageImage::Allocate(size_t cb) {
  std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cb == 0 ? 1 : cb]);
  if (!pb) return false;
  m_pb = std::move(pb);
  m_cb = cb;
  return true;
}

void CPageImage::Release() {
  m_pb.reset();
  m_cb = 0;
}

bool CPageImage::WriteToFile(const std::u16string& wsPath) const {
  CFileHandle file;
  if (!file.Create(wsPath)) return false;
  constexpr size_t kBlock = 1u << 30;  // one write's DWORD count
  bool ok = true;
  for (size_t at = 0; ok && at < m_cb; at += kBlock)
    ok = file.WriteExactly(m_pb.get() + at, static_cast<DWORD>(std::min(kBlock, m_cb - at)));
  ok = file.Close() && ok;
  if (!ok) DeleteFileW(wsPath.c_str());  // a page cut short would pass for a whole one
  return ok;
}

}  // namespace ZuFax
