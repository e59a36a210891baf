#pragma once
// The spooler-side host. The rendering plug-in's entry marks the process as the spooler's; there the log
// configuration, which any user can write, must not steer a privileged process: no external monitor is made,
// and every log file lands in the log folder below the data directory, whatever folder "LogFileName" names.
#include <string>

namespace ZuLogging {

void SetSpoolerProcess(bool bSpooler);
bool IsSpoolerProcess();

// The product's common data directory as the utilities find it (CPathUtils::GetZuwerkDataDirectory); empty while
// it is not known yet. The utilities sit above the tracing and hand it in when their library is linked.
using DataDirectoryProvider = std::u16string (*)();
void SetDataDirectoryProvider(DataDirectoryProvider pfnProvider);

// The common data directory of the product (Windows form, no trailing backslash) and the log folder below it
// ("Logs"); empty when the data directory cannot be found.
std::u16string LogDataDirectory();
std::u16string LogFolder();

// The place of a configured log file in the spooler-side host: the log folder joined with the name's last
// component; empty when that component is no file name ("", ".", "..", or one with ":") or there is no log
// folder.
std::u16string ConfinedLogFileName(const std::u16string& wsConfigured);

}  // namespace ZuLogging
