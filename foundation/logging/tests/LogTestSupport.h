#pragma once
#include "foundation/testing/LogTestSupport.h"  // moved; include the new path
