#pragma once
// The two plug-in objects that the class factories make.
#include "platform/com/Unknown.h"

IUnknown* CreateOemUIObject();  // a new IOemUI with reference count 1
IUnknown* CreateOemUniObject();  // a new IOemUni with reference count 1
