#pragma once
// zu-fax's configuration commands: config, -o NAME=VALUE..., callers, forward.
#include <string>
#include <vector>

#include "faxservice/service/FaxService.h"

namespace ZuFaxTool {

// Each prints its result on stdout, a failure's HRESULT in hex on stderr, and gives the exit code (0 or 1; 2 for
// a value it cannot use).
int Config(ZuDeviceModel::CFaxService& service);
int SetOptions(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& options);
int Callers(ZuDeviceModel::CFaxService& service);
int Forward(ZuDeviceModel::CFaxService& service, const std::vector<std::string>& args);

}  // namespace ZuFaxTool
