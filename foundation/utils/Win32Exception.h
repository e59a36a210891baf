#pragma once
#include "foundation/winapi/Win32Exception.h"  // moved; include the new path
