#pragma once
#include "platform/testing/SpoolTestUtil.h"  // moved; include the new path
