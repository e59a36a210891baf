#pragma once
// The seam between the dialog thread and the send dialog's launcher. A launcher runs the dialog to its end on the
// calling thread and leaves the user's choices in the record; a result other than 0 cancels the job.
//
// The environment variable ZU_SEND_DIALOG (the stand-in's script, ScriptedDialogLauncher.h) chooses the stand-in
// for every document of the process, whatever launcher is installed, so that a host that prints without a user
// (zu-print) decides inside the module's process what the dialog answers.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastSettingsInfo;

using SendDialogLauncher = INT (*)(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);

inline constexpr const char* kSendDialogScriptVariable = "ZU_SEND_DIALOG";

// Null restores the default launcher: the send dialog's own when its user-interface library is there to load,
// else the stand-in.
void SetSendDialogLauncher(SendDialogLauncher pLauncher);
// The send dialog's own launcher (CDovecastBusinessLogicManager) as a SendDialogLauncher.
INT RunDovecastDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);
// Whether the queue's dialog library can be loaded from beside the module.
bool IsDialogLibraryPresent(const std::u16string& wsPrinterName);
// What the dialog thread runs for one record.
INT RunSendDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings);

}  // namespace ZuDovecastBusinessLogicLib
