// T.6 (MMR) coding of raw one-bit rows for the SOAP laser line. The coder and its bit writer live in the call,
// so pages of two jobs may be coded at the same time; the output leaves in chunks, each with room for the worst
// case of a row, so no page overruns the buffer however it is drawn.
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/file/FileSystem.h"
#include "printpath/faxmanager/FileHandle.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/imagepipeline/FaxBitWriter.h"
#include "printpath/imagepipeline/FaxCodeTables.h"
#include "printpath/imagepipeline/FaxRowCoder.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

using ZuImagePipeline::CFaxBitWriter;
using ZuImagePipeline::CFaxRowCoder;

constexpr size_t kChunk = 64 * 1024;
constexpr ULONGLONG kMaxRawBytes = 256ull << 20;

class CT6Page {
 public:
  CT6Page(DWORD dwWidth, DWORD dwHeight) : m_dwWidth(dwWidth), m_dwHeight(dwHeight) {}

  // Codes the rows and writes the stream; false on a write failure or when memory cannot be had.
  bool Code(const BYTE* pbRaw, const CFileHandle& output) {
    const size_t rowRoom = static_cast<size_t>(CFaxRowCoder::Worst2DBits(m_dwWidth) / 8) + 16;
    try {
      m_buffer.resize(kChunk + rowRoom);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!m_coder.Init(m_dwWidth)) return false;
    m_coder.ClearReference();
    m_writer.SetOutput(m_buffer.data());
    const size_t cbRow = m_dwWidth / 8;
    for (DWORD y = 0; y < m_dwHeight; ++y) {
      m_coder.Scan(pbRaw + y * cbRow);
      m_coder.Code2D(m_writer);
      m_coder.Advance();
      if (Pending() >= kChunk && !Drain(output)) return false;
    }
    // End of facsimile block: two EOLs, then zero bits to the byte boundary.
    m_writer.Put(ZuImagePipeline::kFaxEol.wBits, ZuImagePipeline::kFaxEol.cBits);
    m_writer.Put(ZuImagePipeline::kFaxEol.wBits, ZuImagePipeline::kFaxEol.cBits);
    m_writer.Align();
    m_writer.FlushBytes();
    return Drain(output);
  }

 private:
  size_t Pending() const { return static_cast<size_t>(m_writer.Output() - m_buffer.data()); }
  bool Drain(const CFileHandle& output) {
    const size_t cb = Pending();
    m_writer.SetOutput(m_buffer.data());
    return cb == 0 || output.WriteExactly(m_buffer.data(), static_cast<DWORD>(cb));
  }

  DWORD m_dwWidth;
  DWORD m_dwHeight;
  CFaxRowCoder m_coder;
  CFaxBitWriter m_writer;
  std::vector<BYTE> m_buffer;
};

}  // namespace

bool EncodeRawFileToT6(std::u16string wsInput, std::u16string wsOutput, DWORD dwWidth, DWORD dwHeight) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::EncodeRawFileToT6");
  const ULONGLONG rawSize = static_cast<ULONGLONG>(dwWidth / 8) * dwHeight;
  if (dwWidth == 0 || dwWidth % 8 != 0 || dwHeight == 0 || rawSize > kMaxRawBytes) {
    ZU_LOG(ZuLogging::kLogError, u"a page of %u x %u is not coded", dwWidth, dwHeight);
    return zuLog.Return(false);
  }
  CFileHandle input;
  CFileHandle output;
  if (!input.OpenForReading(wsInput) || !output.Create(wsOutput)) return zuLog.Return(false);
  std::vector<BYTE> raw;
  bool ok = true;
  try {
    raw.resize(static_cast<size_t>(rawSize));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  ok = ok && input.ReadExactly(raw.data(), static_cast<DWORD>(rawSize));
  input.Close();
  ok = ok && CT6Page(dwWidth, dwHeight).Code(raw.data(), output);
  ok = output.Close() && ok;
  if (!ok) {
    ZU_LOG(ZuLogging::kLogError, u"%s cannot be coded as T.6", wsInput.c_str());
    DeleteFileW(wsOutput.c_str());
  }
  return zuLog.Return(ok);
}

}  // namespace ZuFax
