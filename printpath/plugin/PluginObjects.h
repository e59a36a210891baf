#pragma once
// The rendering plug-in object that its class factory (printpath/module) makes.
#include "platform/com/Unknown.h"

IUnknown* CreateOemUniObject();  // a new IOemUni with reference count 1
