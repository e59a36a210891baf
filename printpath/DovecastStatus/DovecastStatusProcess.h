#pragma once
// The coarser single-instance guard of the status monitor, per application name: a named 2064-byte block that
// holds the registered monitor's main window, and the mutex that guards it.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDovecastStatus {

constexpr DWORD kInstanceBlockSize = 2064;
constexpr DWORD kInstanceWindowOffset = 0;
constexpr DWORD kInstanceRequestOffset = 8;
constexpr DWORD kInstanceTextOffset = 12;
constexpr DWORD kInstanceTextChars = 1024;
// Every wait on the block's mutex gives up after this.
constexpr DWORD kInstanceMutexWaitMs = 30000;

// The application name with its first ':' made '-' and "-DovecastStatus" appended.
std::u16string InstanceName(const std::u16string& wsAppName);
std::u16string InstanceMappingName(const std::u16string& wsInstance);
std::u16string InstanceMutexName(const std::u16string& wsInstance);

class CDovecastStatusProcess {
 public:
  CDovecastStatusProcess() = default;
  CDovecastStatusProcess(const CDovecastStatusProcess&) = delete;
  CDovecastStatusProcess& operator=(const CDovecastStatusProcess&) = delete;
  virtual ~CDovecastStatusProcess();

  // Registers this process as the instance: the block and its mutex must both be new.
  bool Create(const std::u16string& wsInstance);
  void Close();
  // Writes the window into the registered block; false when not registered or the mutex is not had in time.
  bool StoreWindow(HWND hWnd);

  HANDLE m_hMapping = nullptr;
  LPVOID m_pView = nullptr;
  HANDLE m_hMutex = nullptr;
};

// A later instance's visit to the registered one's block: takes the window, clears the request fields.
// False when no instance is registered under the name.
bool VisitRegisteredInstance(const std::u16string& wsInstance, HWND& hWnd);

}  // namespace ZuDovecastStatus
