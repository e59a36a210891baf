#pragma once
#include "foundation/winapi/FileVersionInfo.h"  // moved; include the new path
