/*
 * Prepares the two things a call to a port monitor needs, an administrator handle and a
 * fixed-layout data block, and owns both until destruction. OpenTransceiveInterface and
 * SetPortName do not depend on each other and may run in either order. The getters hand out the
 * raw handle and buffer, so callers must not use them after the object is gone.
 */
#include "devicemanager/devicemanagerlib/PortData.h"

#include <cstring>

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/SpoolerApi.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {

CPortData::CPortData(bool bBuffer) {
  if (bBuffer) m_pBuffer = new BYTE[kBufferSize]();
}

CPortData::~CPortData() {
  ClosePrinter();
  if (m_pBuffer != nullptr) {
    std::memset(m_pBuffer, 0, kBufferSize);
    delete[] m_pBuffer;
  }
}

bool CPortData::OpenTransceiveInterface(const std::u16string& wsMonitor) {
  m_wsTransceiveName = wsMonitor;
  std::u16string wsName = u",XcvMonitor " + wsMonitor;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  return ZuWinApi::g_pSpoolerApi != nullptr && ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &m_hXcv, &defaults);
}

void CPortData::CopyField(BYTE* pField, const std::u16string& wsText) {
  constexpr size_t kChars = 64;
  // 64 units are 128 bytes, so the three fields start at 0, 128 and 256 and end at 384, the buffer
  // size. A 70-character text keeps 63 units, and the zeroed 64th ends it.
  const size_t n = std::min(wsText.size(), kChars - 1);
  std::memset(pField, 0, kChars * sizeof(WCHAR));
  std::memcpy(pField, wsText.data(), n * sizeof(WCHAR));
}

void CPortData::SetPortName(const std::u16string& wsPortName, const std::u16string& wsSerialNumber,
                            const std::u16string& wsModelName) {
  m_wsPortName = wsPortName;
  if (m_pBuffer == nullptr) return;
  CopyField(m_pBuffer, wsPortName);
  CopyField(m_pBuffer + 128, wsSerialNumber);
  CopyField(m_pBuffer + 256, wsModelName);
}

void CPortData::ClosePrinter() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::CPortData::ClosePrinter");
  if (m_hXcv == nullptr) return;
  if (!ZuWinApi::g_pSpoolerApi->ClosePrinter(m_hXcv))
    ZU_LOG(ZuLogging::kLogError, u"ClosePrinter for '%s' failed with err = %d", m_wsTransceiveName.c_str(),
           static_cast<int>(::GetLastError()));
  // Cleared even after a failed close, so the destructor's own call does nothing the second time.
  m_hXcv = nullptr;
}

}  // namespace ZuDeviceManager
