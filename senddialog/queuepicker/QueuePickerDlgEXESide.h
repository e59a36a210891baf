#pragma once
// What the print-queue picker's user-interface library sees of the EXE side, and the library's own interface.
// Header-only: the library calls through the tables and links nothing of ours. The order of the operations is
// part of the contract with the library.
#include <string>
#include <vector>

#include "foundation/businesslogic/EXESide.h"
#include "platform/com/Stream.h"

namespace ZuQueuePickerDlg {

// One local queue the user may pick.
struct CInstanceRecord {
  std::u16string wsQueueName;
  std::u16string wsPrintDriver;
  DWORD dwIOType = 0;
  std::u16string wsIOType;
  std::u16string wsDeviceID;
};

// The block the library lists the queues from. The pointers stay the mediator's; the 8-byte field and the text
// are left zero and empty by the EXE side.
struct CInstanceListData {
  std::vector<CInstanceRecord*> Instances;
  ULONGLONG qwReserved = 0;
  std::u16string wsReserved;
  std::u16string m_wsPrintDriver;
};

// The library reaches it from the IEXESide it was given by a run-time type cast.
class IQueuePickerDlgEXESide : public ZuBusinessLogic::IEXESide {
 public:
  ~IQueuePickerDlgEXESide() override = default;
  virtual bool ShowDialog() = 0;
  virtual bool ShowNoDevicesDialog() = 0;
  // The user confirmed a queue: the EXE side reads its name from the library (slot 0).
  virtual DWORD LaunchApp() = 0;
  virtual DWORD LaunchInstallPrinter() = 0;
  virtual CInstanceListData* GetInstanceListData() = 0;
  virtual DWORD CloseNoDevicesDlg() = 0;
  virtual bool IsAnotherInstanceRunning() = 0;
  // A new stream the caller releases, or null.
  virtual IStream* GetGraphicFromResource(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType) = 0;
};

// The library's main object, reached from its IUISide by a run-time type cast.
class IQueuePickerDlgUISide {
 public:
  // Slot 0: the chosen queue's name into the buffer of cchBuffer characters; 0 on success.
  virtual DWORD GetSelectedQueueName(WCHAR* pszBuffer, DWORD cchBuffer) = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  // Slot 3: closes the no-devices dialog.
  virtual void CloseNoDevicesDialog() = 0;

 protected:
  ~IQueuePickerDlgUISide() = default;
};

}  // namespace ZuQueuePickerDlg
