#include "platform/kernel/RootSegment.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/Root.h"

namespace zu::kernel::detail {
namespace {

constexpr std::uint32_t kMagic = 0x5A554B4F;  // "ZUKO"
constexpr std::uint32_t kVersion = 3;

// Reads state and start time from /proc/<pid>/stat; false when the process is gone.
bool ReadProcStat(std::int32_t pid, char& state, std::uint64_t& startTime) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The command name is in parentheses and may itself hold spaces or parentheses: fields follow the last ')'.
  char* p = std::strrchr(buf, ')');
  if (!p) return false;
  p += 2;
  state = *p;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22 && *p; ++p)
    if (*p == ' ') ++field;
  startTime = std::strtoull(p, nullptr, 10);
  return true;
}

void InitLock(pthread_mutex_t* m, bool shared) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  if (shared) {
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  }
  pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
}

bool MakeDirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

struct Binding {
  std::string dir;
  RootSegment* segment = nullptr;
  bool shared = false;
};

RootSegment* MapShared(const std::string& dir) {
  if (!MakeDirs(dir)) return nullptr;
  std::string path = dir + "/objects";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // The first process of the root initialises the segment under an exclusive file lock; a process that died
  // half-way leaves no magic, and the next one starts over.
  if (::flock(fd, LOCK_EX) != 0) {
    ::close(fd);
    return nullptr;
  }
  RootSegment* seg = nullptr;
  bool ok = ::ftruncate(fd, sizeof(RootSegment)) == 0;  // no-op at the right size; a new file reads as zeros
  for (int attempt = 0; ok && attempt < 2 && !seg; ++attempt) {
    void* mem = ::mmap(nullptr, sizeof(RootSegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) break;
    seg = static_cast<RootSegment*>(mem);
    if (seg->magic == kMagic && seg->version == kVersion) break;
    if (seg->magic != 0 || seg->version != 0) {
      // Another layout, or a process that died half-way: start over from zeros without touching every page.
      ::munmap(mem, sizeof(RootSegment));
      seg = nullptr;
      ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, sizeof(RootSegment)) == 0;
      continue;
    }
    InitLock(&seg->lock, true);
    seg->nextSerial = 1;
    seg->version = kVersion;
    __atomic_store_n(&seg->magic, kMagic, __ATOMIC_RELEASE);
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return seg;
}

Binding& Bound() {
  // Never destroyed: threads may still wait while statics are torn down at exit.
  static Binding* binding = [] {
    auto* b = new Binding;
    b->dir = zu::RootDir() + "/kernel";
    b->segment = MapShared(b->dir);
    b->shared = b->segment != nullptr;
    if (!b->segment) {
      // Zero pages on demand, as the shared file gives them.
      void* mem = ::mmap(nullptr, sizeof(RootSegment), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mem == MAP_FAILED) std::abort();
      b->segment = static_cast<RootSegment*>(mem);
      InitLock(&b->segment->lock, false);
      b->segment->nextSerial = 1;
      b->segment->magic = kMagic;
      b->segment->version = kVersion;
    }
    return b;
  }();
  return *binding;
}

long Futex(std::atomic<std::uint32_t>* word, int op, std::uint32_t val, const timespec* timeout,
           std::uint32_t bits = 0) {
  // Not FUTEX_PRIVATE: the word is shared between processes.
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, val, timeout, nullptr, bits);
}

// Timed waits end when they are due: the default slack (50 us) would be added to every timed sleep.
void TightenTimerSlack() {
  thread_local bool t_tight = false;
  if (t_tight) return;
  t_tight = true;
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace

RootSegment& Segment() { return *Bound().segment; }

const std::string& SegmentDir() { return Bound().dir; }

const ProcessId& SelfProcess() {
  static const ProcessId self = [] {
    ProcessId p{static_cast<std::int32_t>(::getpid()), 0};
    char state = 0;
    ReadProcStat(p.pid, state, p.startTime);
    return p;
  }();
  return self;
}

namespace {

bool AliveByProcStat(const ProcessId& process) {
  if (::kill(process.pid, 0) != 0 && errno != EPERM) return false;
  char state = 0;
  std::uint64_t start = 0;
  if (!ReadProcStat(process.pid, state, start)) return false;
  // A zombie has ended; a different start time is another process under a reused pid.
  return state != 'Z' && state != 'X' && start == process.startTime;
}

// Processes found alive are followed by a pidfd, which refers to that very process whatever becomes of its pid:
// asking again is one poll instead of a read of /proc. The lock is only tried (a child forked while another
// thread held it must not wait for ever): who does not get it asks /proc.
class WatchedProcesses {
 public:
  static constexpr size_t kMaxWatched = 64;

  // 1 alive, 0 ended, -1 not followed.
  int Alive(const ProcessId& process) {
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) return -1;
    for (size_t i = 0; i < m_count; ++i) {
      Watch& w = m_watched[i];
      if (w.process.pid != process.pid || w.process.startTime != process.startTime) continue;
      pollfd p{w.fd, POLLIN, 0};
      const int rc = ::poll(&p, 1, 0);
      if (rc == 0) return 1;
      if (rc < 0) return -1;
      ::close(w.fd);
      w = m_watched[--m_count];
      return 0;
    }
    return -1;
  }

  void Follow(const ProcessId& process) {
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    if (fd < 0) return;
    // Opened after the check: it is the process checked only when /proc still gives its start time.
    if (!AliveByProcStat(process)) {
      ::close(fd);
      return;
    }
    if (m_count == kMaxWatched) ::close(m_watched[--m_count].fd);
    m_watched[m_count++] = Watch{process, fd};
  }

 private:
  struct Watch {
    ProcessId process;
    int fd = -1;
  };
  std::mutex m_lock;
  Watch m_watched[kMaxWatched];
  size_t m_count = 0;
};

WatchedProcesses& Watched() {
  static WatchedProcesses* watched = new WatchedProcesses;  // never destroyed: asked from other statics' ends
  return *watched;
}

}  // namespace

bool ProcessAlive(const ProcessId& process) {
  if (process.pid <= 0) return false;
  if (process.pid == SelfProcess().pid) return true;
  const int known = Watched().Alive(process);
  if (known >= 0) return known == 1;
  if (!AliveByProcStat(process)) return false;
  Watched().Follow(process);
  return true;
}

void LockKernel() {
  int rc = pthread_mutex_lock(&Segment().lock);
  // The last holder died inside the lock: the state it guards is plain data, consistent at every store.
  if (rc == EOWNERDEAD) pthread_mutex_consistent(&Segment().lock);
}

void UnlockKernel() { pthread_mutex_unlock(&Segment().lock); }

void FutexWait(std::uint32_t seen, std::int64_t timeoutNs) {
  if (timeoutNs == 0) return;
  timespec ts{};
  const timespec* pts = nullptr;
  if (timeoutNs > 0) {
    ts.tv_sec = static_cast<time_t>(timeoutNs / 1000000000);
    ts.tv_nsec = static_cast<long>(timeoutNs % 1000000000);
    pts = &ts;
  }
  Futex(&Segment().generation, FUTEX_WAIT, seen, pts);
}

void FutexWaitUntil(std::uint32_t seen, std::int64_t deadlineNs) {
  if (deadlineNs < 0) {
    FutexWait(seen, -1);
    return;
  }
  TightenTimerSlack();
  // An absolute deadline on the monotonic clock: no time lost between reading the clock and sleeping.
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
  ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
  Futex(&Segment().generation, FUTEX_WAIT_BITSET, seen, &ts, FUTEX_BITSET_MATCH_ANY);
}

void BumpGeneration() {
  Segment().generation.fetch_add(1, std::memory_order_seq_cst);
  Futex(&Segment().generation, FUTEX_WAKE, INT_MAX, nullptr);
}

void AddWaiter() { Segment().waiters.fetch_add(1, std::memory_order_seq_cst); }

void RemoveWaiter() { Segment().waiters.fetch_sub(1, std::memory_order_seq_cst); }

bool HasWaiters() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return Segment().waiters.load(std::memory_order_seq_cst) != 0;
}

}  // namespace zu::kernel::detail
