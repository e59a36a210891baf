#pragma once
// Where a registration of the print asynchronous notifications listens: an abstract Unix socket named by the
// root's tag and a digest of the printer (without case) and the notification type. For the router and its tests.
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

namespace zu::printasync {

ZU_API sockaddr_un ListenerAddress(std::u16string_view printer, const GUID& type, socklen_t& length);

}  // namespace zu::printasync
