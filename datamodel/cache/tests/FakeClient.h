#pragma once
#include "datamodel/testing/FakeClient.h"  // moved; include the new path
