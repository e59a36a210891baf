#pragma once
#include "datamodel/testing/CacheTestUtil.h"  // moved; include the new path
