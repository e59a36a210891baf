#include "platform/wia/StandIn.h"
#include "platform/wia/Wia.h"

namespace {
// The device manager is a local server on Windows; here its stand-in is registered whenever WIA is linked in.
const bool standInRegistered = (zu::wia::RegisterStandIn(), true);
}  // namespace
