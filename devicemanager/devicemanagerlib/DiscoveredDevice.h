#pragma once
#include "devicemanager/discoverylibproxy/DiscoveredDevice.h"
