#pragma once
// Modules and processes: everything the module library offers.
#include "platform/module/CommandLine.h"
#include "platform/module/Library.h"
#include "platform/module/Process.h"
#include "platform/module/PsApi.h"
#include "platform/module/StandIn.h"
