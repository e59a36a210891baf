#pragma once
// Internal: the memory every process of one root shares for kernel objects. It lives in the file
// $ZU_ROOT/kernel/objects, mapped shared, so it goes away with the root and never meets another root's.
// It holds the kernel lock, the generation word that every signal bumps and every waiter sleeps on (a futex),
// the count of threads that are about to sleep on it, and the table of named objects with their state and the
// processes that hold them.
#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <sys/types.h>

#include "platform/base/WinTypes.h"

namespace zu::kernel::detail {

// Who holds or owns something: a process (its pid and start time, so a reused pid is not mistaken for it) and,
// for mutex owners, the thread.
struct ProcessId {
  std::int32_t pid;
  std::uint64_t startTime;
};

// The state of an event, mutex, semaphore or mapping: in a named entry of the root segment, or on the heap for
// an unnamed object. Guarded by the kernel lock.
struct SyncState {
  std::uint32_t signalled;    // event
  std::uint32_t manualReset;  // event
  std::int32_t count;         // semaphore
  std::int32_t maximum;       // semaphore
  ProcessId ownerProcess;     // mutex: pid 0 when free
  std::uint32_t ownerThread;  // mutex
  std::uint32_t recursion;    // mutex
  std::uint32_t abandoned;    // mutex: its owner ended without releasing it
  std::uint64_t mappingSize;  // mapping
  std::uint32_t protect;      // mapping
  std::uint32_t waiters;      // waits asleep (or about to sleep) on the object
};

constexpr int kMaxNameLength = MAX_PATH;

// Limits of one root. Windows has neither; both lie far beyond what the system uses. Past either a create or
// open fails with ERROR_NOT_ENOUGH_MEMORY and the kernel trace channel says which table is full. The segment is
// 12 MB long, but a file system stores only the pages the tables have reached (16 KB for a few objects).
// - named objects alive at once, of every kind together:
constexpr std::uint32_t kMaxNamedObjects = 16384;
// - holds: one per named object and process that has it open (however many handles it has), so that one
//   object may be held by every process of the root, and four processes may each hold every object:
constexpr std::uint32_t kMaxHolders = 4 * kMaxNamedObjects;
constexpr std::uint32_t kNameBuckets = 4096;

// Links in the tables are index + 1; 0 ends a list. A record leaves one list before it joins another, one store
// at a time, so a process that dies inside the kernel lock can lose a record but never break a list.
struct Holder {
  ProcessId process;
  std::uint32_t count;  // this process's objects for the entry (one, and briefly two while one is being freed)
  std::uint32_t next;   // the entry's next holder, or the next free record
};

struct NamedEntry {
  std::uint32_t used;
  std::uint32_t kind;  // ObjectKind
  std::uint64_t serial;
  std::uint32_t nameLength;
  std::uint32_t next;     // the next entry of its name bucket, or the next free entry
  std::uint32_t holders;  // the first holder
  char16_t name[kMaxNameLength + 16];  // the key: prefix and name
  SyncState state;
};

struct RootSegment {
  std::uint32_t magic;
  std::uint32_t version;
  pthread_mutex_t lock;
  std::atomic<std::uint32_t> generation;
  // Threads of the root (all processes) between their registration as a waiter and the end of their wait. A
  // process that dies while counted leaves it too high, which costs a needless wake and nothing else.
  std::atomic<std::uint32_t> waiters;
  std::uint64_t nextSerial;
  // Records below the high-water mark that are not in use are on the free list; those above it were never used
  // (a new segment is all zeros, and its pages are only touched as the tables grow).
  std::uint32_t entriesUsed;
  std::uint32_t freeEntries;
  std::uint32_t holdersUsed;
  std::uint32_t freeHolders;
  std::uint32_t buckets[kNameBuckets];
  NamedEntry entries[kMaxNamedObjects];
  Holder holderPool[kMaxHolders];
};

// The segment of the root this process bound to on first use (ZU_ROOT then). When the file cannot be made, a
// private segment in process memory stands in, so unnamed objects still work and named ones stay in process.
RootSegment& Segment();
// The folder below the root that holds the segment and the data of named mappings ("$ZU_ROOT/kernel").
const std::string& SegmentDir();

const ProcessId& SelfProcess();
bool ProcessAlive(const ProcessId& process);

void LockKernel();
void UnlockKernel();

// Sleeps while the generation word equals `seen`, at most timeoutNs (negative: no limit). Real time.
void FutexWait(std::uint32_t seen, std::int64_t timeoutNs);
// The same until the monotonic clock reaches deadlineNs (negative: no limit).
void FutexWaitUntil(std::uint32_t seen, std::int64_t deadlineNs);
// Bumps the generation word and wakes every sleeper of the root.
void BumpGeneration();

// A wait counts itself (under the kernel lock, with the test that finds it unsatisfied) before it sleeps and
// uncounts itself when it ends. A signal that finds nobody counted needs neither a bump nor a wake: its change
// is made before it looks (under the kernel lock, or a store followed by the fence in HasWaiters), and a wait
// counted after that look tests again and sees the change.
void AddWaiter();
void RemoveWaiter();
bool HasWaiters();

}  // namespace zu::kernel::detail
