#pragma once
#include "platform/testing/Peers.h"  // moved; include the new path
