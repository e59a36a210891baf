#pragma once
// Critical sections: recursive locks of one process. The structure holds its own lock; it is not Windows'
// layout (nothing reads its fields). Entering is not a layer wait: it does not let the virtual clock advance.
#include <pthread.h>

#include "platform/base/WinTypes.h"

struct CRITICAL_SECTION {
  pthread_mutex_t lock;
  DWORD owningThread;
  LONG recursionCount;
  DWORD spinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Nonzero when the calling thread now holds it (also when it already did).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
