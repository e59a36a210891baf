#pragma once
// The kernel family of the platform layer: handles and waits, synchronisation objects, mappings, threads,
// critical sections, interlocked operations, time and the clock, message texts, the Global/Local heap, the
// debugger channel.
#include "platform/kernel/Clock.h"
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/FormatMessage.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Mapping.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/OsVersion.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/SystemVersion.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
