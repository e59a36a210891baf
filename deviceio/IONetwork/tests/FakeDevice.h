#pragma once
#include "devicemanager/testing/FakeDevice.h"  // moved; include the new path
