#pragma once
// One run of the send dialog's mediator through its shell, as the launcher drives it, with the scripted library.
#include <string>

#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

namespace dialogtest {

// The Windows path of a scripted library of the build (X.dll loads X.so).
inline std::u16string LibraryPath(const std::string& name) {
  return zu::ToWindowsPath(zu::testing::BinaryDir() + "/sim/ui") + u"\\" + std::u16string(name.begin(), name.end()) +
         u".dll";
}

template <class M = ZuDovecastBusinessLogicLib::CDovecastDialogMediator>
class DialogRun {
 public:
  // A page's run has no device: the start-up's device checks answer 0 (a mediator of the test may override them).
  DialogRun() { ZuDovecastBusinessLogicLib::CDovecastDialogMediator::SetDeviceOfflineForTesting(true); }

  // Init, LoadUI with the device identifier and Run with a command thread; Run's result (487 style codes of a
  // failed load are returned as they are).
  DWORD Run(const std::u16string& wsDeviceID = u"CN12345:NW", const std::string& library = "DovecastDialogUI") {
    ZuBusinessLogic::CBusinessLogic* pLogic = m_Factory.GetBusinessLogic();
    if (DWORD dw = pLogic->Init(); dw != 0) return dw;
    pLogic->SetCommandLine(u"DovecastBusinessLogic /app DovecastDialog");
    if (DWORD dw = pLogic->LoadUI(wsDeviceID, LibraryPath(library), true); dw != 0) return dw;
    const DWORD dwResult = pLogic->Run(true);
    pLogic->DeInit();
    return dwResult;
  }

  M& Mediator() { return m_Factory.GetMediator(); }
  ZuDovecastBusinessLogicLib::CDovecastDialogState& State() { return *Mediator().GetDovecastDialogState(); }

 private:
  ZuBusinessLogic::CBusinessLogicFactory<M> m_Factory;
};

}  // namespace dialogtest
