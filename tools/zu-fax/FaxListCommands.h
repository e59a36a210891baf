#pragma once
// zu-fax's capability and list commands: caps, block, junk, phonebook and the log's choice of entries.
#include <string>
#include <vector>

#include "faxservice/service/FaxService.h"

namespace ZuFaxTool {

// Each prints its result on stdout, a failure's HRESULT in hex on stderr, and gives the exit code (0 or 1; 2 for
// operands it cannot use).
int Caps(ZuDeviceModel::CFaxService& service);
int Block(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& args);
int Junk(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& args);
int PhoneBook(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& args);
// [-s|-r] [ENTRY]: the sent or received entries only, or the one entry of that number (exit 1 when none has it).
int LogEntries(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& args);

}  // namespace ZuFaxTool
