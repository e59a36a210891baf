#pragma once
// The job settings record field by field, for people and scripts: a readable listing, setting a field by name,
// and reading the records that follow one another in one text (as the status channel stores them).
#include <string>
#include <string_view>
#include <vector>

#include "printpath/settings/DovecastSettingsInfo.h"

namespace ZuDovecastBusinessLogicLib {

// One "name: value" line per field in the order of the text form (UTF-8), recipients and path lists indented.
// Control characters inside strings (U+0000 to U+001F, U+007F to U+009F) are shown as \uXXXX.
std::string DescribeSettings(const CDovecastSettingsInfo& settings);

// "name=value" with the names DescribeSettings prints. "recipient=NAME|COMPANY|NUMBER" appends a recipient (status
// queued, cancellable), "recipient.FIELD=VALUE" sets a field of the last one, "scan=PATH" and "cover=PATH" append
// a path. False with a message for an unknown name, a bad number or a recipient field before any recipient; the
// record is then unchanged.
bool SetSettingsField(CDovecastSettingsInfo& settings, std::string_view assignment, std::string& error);

// Every record of the text, in order; false when a record fails to read (the records before it are kept) and for
// an empty text, which holds no record.
bool ReadSettingsRecords(const std::u16string& text, std::vector<CDovecastSettingsInfo>& records);

}  // namespace ZuDovecastBusinessLogicLib
