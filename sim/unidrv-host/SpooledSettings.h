#pragma once
// The job settings that a spooled document carries in its settings escape, as the rendering plug-in will read
// them: the record the application's user-interface plug-in made for the job.
#include <vector>

#include "printpath/settings/DovecastSettingsInfo.h"
#include "sim/spooljob/SpoolStream.h"

namespace zu::unidrv {

// False when no settings escape reads as a job record.
bool SpooledSettings(const std::vector<spooljob::Record>& records,
                     ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job);
// The same over a stream read a record at a time: only the escapes are loaded.
bool SpooledSettings(const spooljob::Source& source, const std::vector<spooljob::RecordRef>& refs,
                     ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job);

}  // namespace zu::unidrv
