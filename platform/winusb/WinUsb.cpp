// The library's one source: it makes sure the header stands on its own (a static library needs a source).
#include "platform/winusb/WinUsb.h"
