#pragma once
// The devices the discovery stand-ins report and the searches they were asked for (sim/discovery).
#include "sim/discovery/DiscoveryFixture.h"
