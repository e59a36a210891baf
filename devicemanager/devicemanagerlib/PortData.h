#pragma once
// One exchange with a port monitor's transceive interface: the monitor handle and the data buffer of the
// discovery port monitor (port name, serial number and product model name, 64 characters each).
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

class CPortData {
 public:
  static constexpr DWORD kBufferSize = 384;
  static constexpr DWORD kDeleteBufferSize = 128;

  // With bBuffer the 384-byte buffer of the discovery monitor; without, none (the local monitor takes the name).
  explicit CPortData(bool bBuffer);
  ~CPortData();
  CPortData(const CPortData&) = delete;
  CPortData& operator=(const CPortData&) = delete;

  // Opens ",XcvMonitor " + the monitor with SERVER_ACCESS_ADMINISTER; false with the last error set.
  bool OpenTransceiveInterface(const std::u16string& wsMonitor);
  // Stores the port name and fills the buffer's three fields (each cut to 63 characters).
  void SetPortName(const std::u16string& wsPortName, const std::u16string& wsSerialNumber,
                   const std::u16string& wsModelName);
  const std::u16string& GetPortName() const { return m_wsPortName; }
  HANDLE GetHandle() const { return m_hXcv; }
  BYTE* GetBuffer() const { return m_pBuffer; }
  void ClosePrinter();

  // Copies the text into a field of 64 characters, at most 63 of them and a terminator.
  static void CopyField(BYTE* pField, const std::u16string& wsText);

 private:
  BYTE* m_pBuffer = nullptr;
  HANDLE m_hXcv = nullptr;
  std::u16string m_wsPortName;
  std::u16string m_wsTransceiveName;
};

}  // namespace ZuDeviceManager
