#pragma once
#include "platform/testing/Emulator.h"  // moved; include the new path
