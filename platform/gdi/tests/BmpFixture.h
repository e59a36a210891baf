#pragma once
#include "platform/testing/BmpFixture.h"  // moved; include the new path
