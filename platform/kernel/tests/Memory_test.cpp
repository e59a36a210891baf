/*
 * Checks the global and local memory blocks, critical sections and interlocked operations. Fixed
 * blocks are used directly through their handle, while moveable ones are reached by locking, with
 * a count that unlocking brings back to zero. The threading tests join their threads before
 * reading the results, so plain variables can carry them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/kernel/Kernel.h"

namespace {

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalSize(h), 64u);
  auto* p = static_cast<unsigned char*>(h);
  int nonzero = 0;
  for (int i = 0; i < 64; ++i) nonzero += p[i] != 0;
  EXPECT_EQ(nonzero, 0) << "GPTR zero-fills";
  SetLastError(0xdeadbeef);
  // FALSE alone does not mean failure: with NO_ERROR it says that no lock remains. The last error
  // must therefore be reset first and read afterwards.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalReAlloc(h, 128, 0), nullptr) << "a fixed block may not move without GMEM_MOVEABLE";
  // The refused call above left h valid, so it can be resized again. After this one only moved may
  // be used, because the handle of a fixed block is its address and may have changed.
  HGLOBAL moved = GlobalReAlloc(h, 128, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 128u);
  // Byte 127 lies in the added half, which is zero because GMEM_ZEROINIT covers the growth.
  EXPECT_EQ(static_cast<unsigned char*>(moved)[127], 0);
  EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, MoveableBlocksAreLockedAndKeepTheirHandle) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_EQ(GlobalHandle(p), h);
  std::memcpy(p, "0123456789abcdef", 16);
  // Each lock adds to the count, so after two locks the first unlock returns TRUE, the second
  // FALSE with NO_ERROR, and a third fails with ERROR_NOT_LOCKED.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // The handle stays the same but the contents may move, so p is stale from here on and the block
  // is locked again for its address.
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "0123456789abcdef", 16), 0) << "contents survive the move";
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, UnknownHandlesFailWithoutCrashing) {
  int local = 0;
  HGLOBAL bogus = &local;
  SetLastError(0xdeadbeef);
  // Freeing returns null on success and the handle itself on failure, so a result equal to the
  // argument means that nothing was freed.
  EXPECT_EQ(GlobalFree(bogus), bogus);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GlobalLock(bogus), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(bogus), 0u);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  HLOCAL l = LocalAlloc(LPTR, 8);
  EXPECT_EQ(LocalFree(l), nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LocalFree(l), l) << "freed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CriticalSection, IsRecursiveAndTryEnterFailsWhileAnotherThreadHoldsIt) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the holder may enter again";
  BOOL other = TRUE;
  // The attempt must come from another thread, since the holder would simply enter again.
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other) << "entered twice, left once";
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    // Ownership belongs to the thread, so the one that got in must leave before it ends; otherwise
    // the section would be deleted while held.
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSectionAndSpinCount(&cs, 4000);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      // The addition is a plain read and write, so without the section the two threads could
      // overwrite each other's steps and end below 40000.
      counter = counter + 1;
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesAsOnWindows) {
  LONG v = 5;
  // Increment and decrement return the new value, while the exchange forms return the old one.
  // InterlockedExchangeAdd(&v, 3) therefore gives 9 and leaves 12.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  // The new value comes before the comparand: 12 is compared with 0, so the 1 is not stored.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12) << "no match: unchanged, old value back";
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);

  // A value above 32 bits would expose an operation that cuts its operand or result to a LONG.
  LONGLONG w = 0x100000000LL;
  EXPECT_EQ(InterlockedIncrement64(&w), 0x100000001LL);
  EXPECT_EQ(InterlockedExchangeAdd64(&w, -1), 0x100000001LL);
  EXPECT_EQ(InterlockedCompareExchange64(&w, 7, 0x100000000LL), 0x100000000LL);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(InterlockedDecrement64(&w), 6);
  EXPECT_EQ(InterlockedExchange64(&w, -2), 6);

  ULONG u = 0;
  EXPECT_EQ(InterlockedDecrement(&u), 0xFFFFFFFFu) << "unsigned counters wrap";

  int a = 0, b = 0;
  PVOID p = &a;
  // p holds &a and not null, so the comparison fails and p stays as it is.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(p, &b);
}

TEST(Interlocked, IncrementsFromManyThreadsAreNotLost) {
  LONG counter = 0;
  auto work = [&] {
    for (int i = 0; i < 50000; ++i) InterlockedIncrement(&counter);
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  // Three threads add 50000 each; a lost update would leave the total lower.
  EXPECT_EQ(counter, 150000);
}

}  // namespace
