/*
 * Implements recursive in-process locks on a recursive pthread mutex. The three initialisers all
 * end in InitializeCriticalSectionEx. Entering takes the mutex and then records owner and depth
 * beside it; leaving checks both before it unlocks. A section must be initialised before a thread
 * enters it.
 */
#include "platform/kernel/CriticalSection.h"

#include <cstring>

#include "platform/kernel/Thread.h"

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionEx(lpCriticalSection, 0, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  return InitializeCriticalSectionEx(lpCriticalSection, dwSpinCount, 0);
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD) {
  if (!lpCriticalSection) return FALSE;
  std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  // The recursive type lets the owner enter again instead of deadlocking on itself; each
  // successful enter then needs its own leave.
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&lpCriticalSection->lock, &a);
  pthread_mutexattr_destroy(&a);
  lpCriticalSection->spinCount = dwSpinCount;
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  pthread_mutex_destroy(&lpCriticalSection->lock);
  std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  pthread_mutex_lock(&lpCriticalSection->lock);
  lpCriticalSection->owningThread = GetCurrentThreadId();
  ++lpCriticalSection->recursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection || pthread_mutex_trylock(&lpCriticalSection->lock) != 0) return FALSE;
  lpCriticalSection->owningThread = GetCurrentThreadId();
  ++lpCriticalSection->recursionCount;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Leaving a section the thread does not hold is a caller's fault; ignoring it keeps the lock sound.
  if (!lpCriticalSection || lpCriticalSection->recursionCount <= 0 ||
      lpCriticalSection->owningThread != GetCurrentThreadId())
    return;
  // After two enters the first leave takes the depth from 2 to 1 and keeps the owner; the second
  // clears it. Both fields change before the unlock, because the next thread to enter writes them
  // too.
  if (--lpCriticalSection->recursionCount == 0) lpCriticalSection->owningThread = 0;
  pthread_mutex_unlock(&lpCriticalSection->lock);
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  if (!lpCriticalSection) return 0;
  DWORD previous = lpCriticalSection->spinCount;
  // The value is only stored and handed back; entering does not read it.
  lpCriticalSection->spinCount = dwSpinCount;
  return previous;
}
