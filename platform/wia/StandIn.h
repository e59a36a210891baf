#pragma once
// The WIA device manager's stand-in: CoCreateInstance(CLSID_WiaDevMgr, CLSCTX_LOCAL_SERVER) gets it in process.
// It plays the fixture scanners of Fixture.h and logs, one JSON object a line in $ZU_ROOT/wia/log.jsonl, every
// property write ({"op":"write"}), attribute read ({"op":"attributes"}), device opening ({"op":"open"}) and
// transfer ({"op":"transfer"}).
#include <functional>
#include <string>

#include "platform/base/Export.h"

namespace zu::wia {

// Registers the class once per process (linking WIA in does it already).
ZU_API void RegisterStandIn();

// Called on the transfer's thread before each data band (page from 0, the band's offset in the page), so that a
// test can act in the middle of a transfer; an empty function removes it.
using BandHook = std::function<void(int page, long offset)>;
ZU_API void SetBandHook(BandHook hook);

// $ZU_ROOT/wia/devices and $ZU_ROOT/wia/log.jsonl.
ZU_API std::string DevicesDir();
ZU_API std::string LogPath();

}  // namespace zu::wia
