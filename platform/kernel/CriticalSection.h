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

ZU_WINAPI void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZU_WINAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
ZU_WINAPI BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags);
ZU_WINAPI void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZU_WINAPI void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Nonzero when the calling thread now holds it (also when it already did).
ZU_WINAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZU_WINAPI void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZU_WINAPI DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
