/*
 * Starts Linux programs for CreateProcessW and answers questions about processes through handles.
 * A start resolves the program to a Linux file, prepares folder, argv and environment, spawns,
 * then publishes the child: a detached watcher thread waits for it, while a process handle and a
 * thread handle share one ProcessState. That state carries the exit flag and code from the
 * watcher, or from a poll for processes not started here, to waits, GetExitCodeProcess and
 * TerminateProcess. Its lock covers both the watcher's reaping and TerminateProcess's signal, and
 * is not held together with the child table's lock.
 */
#include "platform/module/Process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <thread>

#include "platform/base/ErrnoMap.h"
#include "platform/base/NotBuilt.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/module/CommandLine.h"
#include "platform/module/Library.h"
#include "platform/module/ModuleInternal.h"
#include "platform/module/ProcessObject.h"
#include "platform/module/PseudoModule.h"
#include "platform/module/StandIn.h"

extern char** environ;

using namespace zu::module;
using namespace zu::module::detail;

namespace zu::module::detail {

ProcessState::~ProcessState() {
  if (pidfd >= 0) close(pidfd);
}

// For a child or this process only the flag is read, because the watcher sets it for a child and
// it stays false for this process. Other processes are polled without blocking, and the flag is
// tested again under the lock since another thread may have recorded the exit meanwhile.
bool ProcessState::HasExited() {
  if (exited || child || self) return exited;
  std::lock_guard guard(lock);
  if (exited) return true;
  bool gone = false;
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    // A pidfd turns readable when its process ends; the zero timeout makes this a mere look.
    gone = poll(&p, 1, 0) > 0;
  } else {
    // Signal 0 delivers nothing and only tests the pid. Failure with EPERM still means the process
    // exists, so only ESRCH counts as gone.
    gone = kill(pid, 0) != 0 && errno == ESRCH;
  }
  if (gone) {
    exitCode = terminating ? terminateCode : 0;
    exited = true;
  }
  return gone;
}

// The process and thread objects of one child share their state, so waits on either handle are
// satisfied by the same exit.
kernel::WaitState ProcessObject::Test() {
  return m_state->HasExited() ? kernel::WaitState::Signalled : kernel::WaitState::NotSignalled;
}

}  // namespace zu::module::detail

namespace zu {
namespace {

constexpr size_t kMaxCommandLine = 32767;

// Built once, on first use, and thread-safe as a function-local static. Entry points call it
// themselves, since static initializers of other files may run before g_selfRegistration is
// constructed.
std::shared_ptr<ProcessState> SelfState() {
  static std::shared_ptr<ProcessState> self = [] {
    auto s = std::make_shared<ProcessState>();
    s->pid = getpid();
    s->self = true;
    kernel::SetCurrentProcessObject(std::make_shared<ProcessObject>(s, kernel::ObjectKind::Process));
    return s;
  }();
  return self;
}

// GetCurrentProcess() resolves through the handle table from the start.
struct SelfRegistration {
  SelfRegistration() { SelfState(); }
} g_selfRegistration;

// Both never destroyed: a detached watcher may still be ending after main has returned (its waiter was released
// before it erased the child), and must not meet destroyed statics.
std::mutex& ChildLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Children that still run, for OpenProcess.
std::map<pid_t, std::weak_ptr<ProcessState>>& Children() {
  static auto* children = new std::map<pid_t, std::weak_ptr<ProcessState>>;
  return *children;
}

// For a normal exit si_status is the exit status, of which Linux keeps 8 bits: exit(300) arrives
// as 44. Otherwise it is the number of the signal that ended the child, so a SIGKILL from
// elsewhere falls to the default and gives 1.
DWORD ExitCodeOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return static_cast<DWORD>(info.si_status);
  switch (info.si_status) {
    case SIGSEGV:
    case SIGBUS:
      return 0xC0000005u;  // access violation
    case SIGILL:
      return 0xC000001Du;  // illegal instruction
    case SIGFPE:
      return 0xC0000094u;  // integer division by zero
    case SIGABRT:
      return 3;  // what abort() leaves on Windows
    case SIGINT:
      return 0xC000013Au;  // ended by Ctrl+C
    default:
      return 1;
  }
}

// Waits for the child's end without reaping it, records the code, then reaps: while the code is recorded under
// the state's lock the pid cannot have been reused, so TerminateProcess never signals a stranger.
void Watch(const std::shared_ptr<ProcessState>& state) {
  siginfo_t info{};
  int rc;
  do {
    rc = waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  {
    std::lock_guard guard(state->lock);
    // The code given to TerminateProcess counts only if SIGKILL really ended the child. One that
    // exits with 5 just before the signal lands still reports 5.
    bool killed = rc == 0 && info.si_code != CLD_EXITED && info.si_status == SIGKILL;
    state->exitCode = state->terminating && killed ? state->terminateCode : rc == 0 ? ExitCodeOf(info) : 0;
    state->exited = true;
    if (rc == 0) waitpid(state->pid, nullptr, 0);
  }
  {
    std::lock_guard guard(ChildLock());
    Children().erase(state->pid);
  }
  // Waiters are woken only after the flag is set and both locks are released, so a woken thread
  // sees the exit at once.
  kernel::NotifyWaiters();
}

// A drive prefix also makes a name not bare: "C:tool" has no separator but still names a place.
bool IsBare(std::u16string_view name) {
  return name.find_first_of(u"\\/") == std::u16string_view::npos && !(name.size() >= 2 && name[1] == u':');
}

// Looks for a dot in the last name only, so "dir.d\tool" has no extension, while "tool.v2" has one
// and gets no ".exe" added.
bool HasExtension(std::u16string_view name) {
  std::u16string_view base = BaseName(name);
  return base.find(u'.') != std::u16string_view::npos;
}

// Returns 0 for a regular file this user may execute. The file type is tested too because folders
// usually carry execute permission and would pass access() alone.
DWORD CheckExecutable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
  return 0;
}

// "X.exe" is the Linux executable X, or a file that really bears the Windows name.
DWORD PickExecutable(const std::string& path, std::string& out) {
  if (path.size() > 4 && EqualNoCase(ToUtf16(path.substr(path.size() - 4)), u".exe")) {
    std::string plain = path.substr(0, path.size() - 4);
    // For "/opt/tool.exe" the file "/opt/tool" is tried first and wins if it can be run. If it
    // cannot and "/opt/tool.exe" does not exist either, the error reported is the one for
    // "/opt/tool", so a plain file without execute permission gives ERROR_ACCESS_DENIED rather
    // than not found.
    if (CheckExecutable(plain) == 0) {
      out = plain;
      return 0;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return CheckExecutable(plain);
  }
  out = path;
  return CheckExecutable(path);
}

DWORD ResolveProgram(std::u16string_view program, bool explicitName, std::string& out) {
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  std::u16string name(program);
  if (!explicitName && !HasExtension(name)) name += u".exe";
  std::u16string bare;
  if (SystemBareName(name, bare)) {
    std::string standIn = FindStandIn(bare);
    if (!standIn.empty()) {
      out = standIn;
      return CheckExecutable(out);
    }
  }
  std::string path;
  if (IsBare(name) && !explicitName) {
    std::string exe = zu::ModuleLinuxPath(nullptr);
    // Keeps the executable's folder with its slash: "/opt/app/main" and "tool.exe" give
    // "/opt/app/tool.exe".
    path = exe.substr(0, exe.rfind('/') + 1) + ToUtf8(name);
  } else if (DWORD err = MapToLinuxPath(name, path)) {
    return err == ERROR_INVALID_NAME ? err : ERROR_FILE_NOT_FOUND;
  }
  return PickExecutable(path, out);
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The block is a run of terminated strings closed by an empty one: "A=1", "B=2", "" gives two
// entries. Narrow strings are taken over byte for byte, wide ones converted to UTF-8.
std::vector<std::string> ParseBlock(LPVOID block, bool unicode) {
  std::vector<std::string> out;
  if (unicode) {
    for (auto* p = static_cast<const char16_t*>(block); *p; p += std::char_traits<char16_t>::length(p) + 1)
      out.push_back(ToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) out.emplace_back(p);
  }
  return out;
}

std::vector<std::string> ChildEnvironment(LPVOID block, bool unicode, const std::u16string& commandLine) {
  std::vector<std::string> vars;
  if (block) {
    vars = ParseBlock(block, unicode);
  } else {
    for (char** e = environ; e && *e; ++e) vars.emplace_back(*e);
  }
  std::string rootVar = std::string("ZU_ROOT=");
  bool hasRoot = false;
  std::vector<std::string> out;
  for (auto& v : vars) {
    // "=C:=C:\dir" entries are Windows's per-drive folders; the layer's own variables are set below.
    if (v.empty() || v[0] == '=' || v.find('=') == std::string::npos) continue;
    // The "=" after the prefix must match too, so a variable whose longer name merely begins the
    // same way is kept.
    if (StartsWith(v, kCommandLineVariable) && v[std::strlen(kCommandLineVariable)] == '=') continue;
    if (StartsWith(v, kStandInVariable) && v[std::strlen(kStandInVariable)] == '=') continue;
    hasRoot = hasRoot || StartsWith(v, rootVar.c_str());
    out.push_back(std::move(v));
  }
  if (!hasRoot) {
    if (const char* root = std::getenv("ZU_ROOT")) out.push_back(rootVar + root);
  }
  std::string standIns = StandInsForChild();
  if (!standIns.empty()) out.push_back(std::string(kStandInVariable) + "=" + standIns);
  out.push_back(std::string(kCommandLineVariable) + "=" + ToUtf8(commandLine));
  return out;
}

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged while it is used. The closing null ends the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A null folder leaves the output empty, which Configure takes as staying in the parent's current
// folder.
DWORD ChildFolder(LPCWSTR folder, std::string& out) {
  if (!folder) return 0;
  if (MapToLinuxPath(folder, out) != 0) return ERROR_DIRECTORY;
  struct stat st {};
  return stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ERROR_DIRECTORY;
}

// Owns the two posix_spawn option objects and frees them on each way out of CreateProcessW.
// Configure must come before Spawn, which only reads what was set.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attr);
  }
  // A copy would make two destructors release the same underlying storage.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void Configure(const std::string& folder, BOOL inherit, DWORD flags, const STARTUPINFOW* si) {
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
    if (inherit && si && (si->dwFlags & STARTF_USESTDHANDLES)) {
      HANDLE std[3] = {si->hStdInput, si->hStdOutput, si->hStdError};
      for (int i = 0; i < 3; ++i) {
        auto object = kernel::LookupHandle(std[i]);
        // A null, unknown or descriptorless handle adds no action, so the child keeps the parent's
        // descriptor in that place.
        int fd = object ? object->FileDescriptor() : -1;
        if (fd >= 0) posix_spawn_file_actions_adddup2(&m_actions, fd, i);
      }
    }
    // Kernel handles are not descriptors; without inheritance the child gets nothing beyond 0, 1 and 2.
    if (!inherit) posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    // Blocked and ignored signals survive exec. Without this reset, a child started from a thread
    // that blocks SIGTERM, or from a process that ignores SIGPIPE, would begin with the same
    // setting.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM})
      sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&m_attr, &none);
    posix_spawnattr_setsigdefault(&m_attr, &defaults);
    short attrFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (flags & CREATE_NEW_PROCESS_GROUP) {
      attrFlags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&m_attr, 0);
    }
    // The mask, default set and group take effect only when their flags are given here.
    posix_spawnattr_setflags(&m_attr, attrFlags);
  }

  // Returns 0 or the error number itself; the result does not come through errno. The path is used
  // as given, with no PATH search.
  int Spawn(pid_t& pid, const std::string& exe, std::vector<std::string>& argv, std::vector<std::string>& env) {
    auto args = Pointers(argv);
    auto envp = Pointers(env);
    return posix_spawn(&pid, exe.c_str(), &m_actions, &m_attr, args.data(), envp.data());
  }

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attr;
};

// Kills and reaps a child that cannot be handed out.
BOOL Abandon(pid_t pid, DWORD err) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return Fail<BOOL>(err, FALSE);
}

// Hands a running child to the caller. The watcher holds its own reference to the state, so the
// exit is recorded and the child reaped even if the caller closes both handles at once.
BOOL Publish(pid_t pid, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta, LPPROCESS_INFORMATION pi) {
  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  state->child = true;
  try {
    std::thread([state] { Watch(state); }).detach();
  } catch (...) {
    return Abandon(pid, ERROR_NOT_ENOUGH_MEMORY);
  }
  {
    std::lock_guard guard(ChildLock());
    Children()[pid] = state;
  }
  HANDLE process = kernel::InsertHandle(std::make_shared<ProcessObject>(state, kernel::ObjectKind::Process),
                                        pa && pa->bInheritHandle);
  HANDLE thread = kernel::InsertHandle(std::make_shared<ProcessObject>(state, kernel::ObjectKind::Thread),
                                       ta && ta->bInheritHandle);
  if (!process || !thread) {
    if (process) CloseHandle(process);
    if (thread) CloseHandle(thread);
    // The watcher reaps under this lock, so while the flag is still false the pid belongs to our
    // child and can be signalled.
    std::lock_guard guard(state->lock);
    if (!state->exited) kill(pid, SIGKILL);  // the watcher reaps it
    return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
  pi->hProcess = process;
  pi->hThread = thread;
  pi->dwProcessId = static_cast<DWORD>(pid);
  pi->dwThreadId = static_cast<DWORD>(pid);  // a Linux process's main thread has its pid as thread id
  return TRUE;
}

// The pid must be positive because kill() takes 0 and negative numbers as process groups. EPERM
// means the process exists but belongs to someone else.
bool ProcessExists(pid_t pid) {
  return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace
}  // namespace zu

using namespace zu;

namespace zu::module::detail {

// The thread handle from CreateProcessW is a ProcessObject as well, so the kind is checked to
// refuse it where a process handle is expected.
std::shared_ptr<ProcessState> ProcessFromHandle(HANDLE process) {
  SelfState();
  auto object = kernel::LookupHandleAs<ProcessObject>(process);
  if (!object || object->Kind() != kernel::ObjectKind::Process)
    return Fail<std::shared_ptr<ProcessState>>(ERROR_INVALID_HANDLE, nullptr);
  return object->State();
}

}  // namespace zu::module::detail

// Arguments, program and folder are all checked before anything is spawned, so those failures
// leave no child behind. Once the spawn succeeds, Publish is responsible for the child, including
// ending it if no handles can be made.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
  SelfState();
  if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (dwCreationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS))
    return zu::NotBuilt(zu::trace::Channel::Module, "CreateProcessW suspended or debugged", FALSE);
  // Without a command line the application name is the command line, as written.
  std::u16string line = lpCommandLine ? lpCommandLine : lpApplicationName;
  // The limit leaves room for the terminator: 32766 characters pass, 32767 are refused.
  if (line.size() >= kMaxCommandLine) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  std::u16string program = lpApplicationName ? std::u16string(lpApplicationName) : zu::ProgramToken(line);
  std::string exe, folder;
  if (DWORD err = ResolveProgram(program, lpApplicationName != nullptr, exe)) return Fail<BOOL>(err, FALSE);
  if (DWORD err = ChildFolder(lpCurrentDirectory, folder)) return Fail<BOOL>(err, FALSE);
  std::vector<std::string> argv;
  // argv[0] is the first token of the command line as the caller wrote it, not the resolved Linux
  // path.
  for (const auto& a : zu::SplitCommandLine(line, zu::SplitRules::Runtime)) argv.push_back(zu::ToUtf8(a));
  std::vector<std::string> env =
      ChildEnvironment(lpEnvironment, (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT) != 0, line);
  SpawnSetup setup;
  setup.Configure(folder, bInheritHandles, dwCreationFlags, lpStartupInfo);
  pid_t pid = 0;
  if (int rc = setup.Spawn(pid, exe, argv, env)) {
    // EAGAIN here is the limit of processes a user may run: Windows answers a process past a job's limit of
    // active processes with ERROR_NOT_ENOUGH_QUOTA, where the layer's map says ERROR_NOT_ENOUGH_MEMORY.
    return Fail<BOOL>(rc == EAGAIN ? ERROR_NOT_ENOUGH_QUOTA : zu::Win32FromErrno(rc), FALSE);
  }
  return Publish(pid, lpProcessAttributes, lpThreadAttributes, lpProcessInformation);
}

// The handle is checked before the output pointer, so a bad handle decides the error when both are
// wrong. For this process itself the answer is STILL_ACTIVE.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto state = ProcessFromHandle(hProcess);
  if (!state) return FALSE;
  if (!lpExitCode) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!state->HasExited()) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  std::lock_guard guard(state->lock);
  *lpExitCode = state->exitCode;
  return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  auto state = ProcessFromHandle(hProcess);
  if (!state) return FALSE;
  // Ends at once, without atexit handlers or static destructors. Only the low 8 bits survive: 256
  // becomes 0.
  if (state->self) _exit(static_cast<int>(uExitCode & 0xFF));
  // This call must come before the lock is taken, since HasExited may take the same non-recursive
  // mutex. The flag is tested again below for an exit in between.
  if (state->HasExited()) return Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  std::lock_guard guard(state->lock);
  if (state->exited) return Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  // The pidfd stays bound to the process it was opened for. A child has none, but its pid cannot
  // be reused before the watcher reaps it under this lock.
  int rc = state->pidfd >= 0 ? static_cast<int>(syscall(SYS_pidfd_send_signal, state->pidfd, SIGKILL, nullptr, 0))
                             : kill(state->pid, SIGKILL);
  if (rc != 0) return Fail<BOOL>(errno == ESRCH ? ERROR_ACCESS_DENIED : zu::Win32FromErrno(errno), FALSE);
  // The first successful call fixes the code; a later one before the exit is recorded succeeds but
  // does not change it.
  if (!state->terminating) {
    state->terminating = true;
    state->terminateCode = uExitCode;
  }
  return TRUE;
}

// Looks first for this process, then among running children, then among other processes. A child's
// existing state has to be reused because the watcher records the exit code there. The requested
// access is ignored.
HANDLE OpenProcess(DWORD, BOOL bInheritHandle, DWORD dwProcessId) {
  auto self = SelfState();
  auto pid = static_cast<pid_t>(dwProcessId);
  std::shared_ptr<ProcessState> state;
  if (pid == self->pid) state = self;
  if (!state) {
    std::lock_guard guard(ChildLock());
    auto it = Children().find(pid);
    if (it != Children().end()) state = it->second.lock();
  }
  if (!state) {
    if (dwProcessId == 0 || static_cast<LONG>(dwProcessId) < 0 || !ProcessExists(pid))
      return Fail<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    state = std::make_shared<ProcessState>();
    state->pid = pid;
    state->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Failure with ESRCH means the process ended after the check above. Other failures leave pidfd
    // negative, and HasExited then probes by pid.
    if (state->pidfd < 0 && errno == ESRCH) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
  }
  HANDLE h = kernel::InsertHandle(std::make_shared<ProcessObject>(state, kernel::ObjectKind::Process),
                                  bInheritHandle != FALSE);
  return h ? h : Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}

// 0 marks failure, with the last error set by ProcessFromHandle.
DWORD GetProcessId(HANDLE Process) {
  auto state = ProcessFromHandle(Process);
  return state ? static_cast<DWORD>(state->pid) : 0;
}

BOOL ProcessIdToSessionId(DWORD dwProcessId, DWORD* pSessionId) {
  if (!pSessionId || !ProcessExists(static_cast<pid_t>(dwProcessId)))
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  *pSessionId = 1;
  return TRUE;
}

// The whole structure is cleared first, so dwFlags stays 0 and no standard handles are announced.
// A null pointer is ignored.
void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) {
  if (!lpStartupInfo) return;
  std::memset(lpStartupInfo, 0, sizeof *lpStartupInfo);
  lpStartupInfo->cb = sizeof *lpStartupInfo;
  lpStartupInfo->wShowWindow = 1;  // SW_SHOWNORMAL
}
