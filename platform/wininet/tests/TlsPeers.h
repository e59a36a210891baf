#pragma once
#include "platform/testing/TlsPeers.h"  // moved; include the new path
