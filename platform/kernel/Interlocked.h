/*
 * Maps the Windows Interlocked functions onto the compiler's __atomic builtins, with sequentially
 * consistent ordering throughout. Three small templates carry the add, exchange and
 * compare-exchange cases for the signed, unsigned, 64-bit and pointer variants, while the
 * functions that return the old value of an add, OR or AND call the fetch builtins directly.
 */
#pragma once
// Interlocked operations: full barriers, as on Windows. Each returns what Windows returns (the new value for
// Increment/Decrement, the initial value for Exchange, CompareExchange and ExchangeAdd).
#include "platform/base/WinTypes.h"

namespace zu::kernel::detail {
template <class T>
inline T AtomicAdd(T volatile* target, T delta) {
  return __atomic_add_fetch(target, delta, __ATOMIC_SEQ_CST);
}
template <class T>
inline T AtomicExchange(T volatile* target, T value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// The builtin writes the value it found into the by-value comparand when the comparison fails.
// With 5 in the target, comparand 5 and exchange 9, it stores 9 and returns 5; with 7 in the
// target, it stores nothing and returns 7.
template <class T>
inline T AtomicCompareExchange(T volatile* target, T exchange, T comparand) {
  // The false asks for the strong form. A weak one may fail spuriously, and the returned value
  // would then equal the comparand and look like success to the caller.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // the value found, whether or not it was replaced
}
}  // namespace zu::kernel::detail

inline LONG InterlockedIncrement(LONG volatile* Addend) { return zu::kernel::detail::AtomicAdd<LONG>(Addend, 1); }
inline LONG InterlockedDecrement(LONG volatile* Addend) { return zu::kernel::detail::AtomicAdd<LONG>(Addend, -1); }
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
  return zu::kernel::detail::AtomicExchange(Target, Value);
}
// Returns the value before the addition, unlike InterlockedIncrement: 10 plus 5 stores 15 and
// returns 10.
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand) {
  return zu::kernel::detail::AtomicCompareExchange(Destination, Exchange, Comparand);
}
// The old value tells the caller which bits were already set: 1 OR 4 stores 5 and returns 1.
inline LONG InterlockedOr(LONG volatile* Destination, LONG Value) {
  return __atomic_fetch_or(Destination, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedAnd(LONG volatile* Destination, LONG Value) {
  return __atomic_fetch_and(Destination, Value, __ATOMIC_SEQ_CST);
}

// The unsigned overloads that Windows' C++ headers offer for counters kept as ULONG/DWORD.
inline ULONG InterlockedIncrement(ULONG volatile* Addend) { return zu::kernel::detail::AtomicAdd<ULONG>(Addend, 1u); }
// Adding the largest ULONG subtracts one by unsigned wraparound: 3 becomes 2, and 0 becomes the
// largest ULONG.
inline ULONG InterlockedDecrement(ULONG volatile* Addend) {
  return zu::kernel::detail::AtomicAdd<ULONG>(Addend, static_cast<ULONG>(-1));
}
inline ULONG InterlockedExchange(ULONG volatile* Target, ULONG Value) {
  return zu::kernel::detail::AtomicExchange(Target, Value);
}
inline ULONG InterlockedCompareExchange(ULONG volatile* Destination, ULONG Exchange, ULONG Comparand) {
  return zu::kernel::detail::AtomicCompareExchange(Destination, Exchange, Comparand);
}

// LONGLONG is named explicitly because deduction would find LONGLONG and int in the two arguments
// and fail.
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* Addend) {
  return zu::kernel::detail::AtomicAdd<LONGLONG>(Addend, 1);
}
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* Addend) {
  return zu::kernel::detail::AtomicAdd<LONGLONG>(Addend, -1);
}
inline LONGLONG InterlockedExchange64(LONGLONG volatile* Target, LONGLONG Value) {
  return zu::kernel::detail::AtomicExchange(Target, Value);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* Addend, LONGLONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* Destination, LONGLONG Exchange, LONGLONG Comparand) {
  return zu::kernel::detail::AtomicCompareExchange(Destination, Exchange, Comparand);
}

inline PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
  return zu::kernel::detail::AtomicExchange(Target, Value);
}
// The exchange took place exactly when the result equals Comparand.
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange, PVOID Comparand) {
  return zu::kernel::detail::AtomicCompareExchange(Destination, Exchange, Comparand);
}
