#pragma once
// A stand-in for the send dialog's launcher, with its contract: built on the dialog thread with the printer name
// and the record, it does all its work in the constructor and leaves its result in the first member. It shows no
// dialog: the choices come from a script (the text of ZU_SEND_DIALOG), one command a line (# starts a comment):
//
//   to NUMBER[,NAME[,COMPANY]]   a recipient (in order); a number the dialog would refuse (NumberRule.h) is a
//                                bad line
//   resolution 0..3              contrast 0..8              color 0|1
//   device TEXT                  the device id (default: the queue's device, when it has one)
//   cancel                       the user does not send (the job cancel flag)
//   result N                     the launcher's result (decimal or 0x hex; 0 by default)
//
// As the real launcher: COM and the device-manager library are started for the run (a failure: result 0, no
// dialog); resolution 0, colour 0, contrast 4 and the device id are set before the script; a sent job gets its
// creation tick and every recipient status 1. A script that cannot be read gives E_INVALIDARG and an unchanged
// record: its job is cancelled rather than sent to numbers nobody chose.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastSettingsInfo;

class CScriptedDialogLauncher {
 public:
  CScriptedDialogLauncher(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings,
                          const std::string& script);
  ~CScriptedDialogLauncher();

  INT m_hr = 0;
  std::u16string m_wsPrinterName;
  // The line that made the script fail (empty when none did).
  std::string m_sError;

 private:
  void Run(CDovecastSettingsInfo& settings, const std::string& script);
};

// The stand-in as a SendDialogLauncher, with the script of ZU_SEND_DIALOG (none: no recipient).
INT RunScriptedDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);

}  // namespace ZuDovecastBusinessLogicLib
