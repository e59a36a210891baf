// Helper process of the kernel's cross-process tests. Usage: zu_kernel_helper <command> <name> [number].
// The exit status tells the result: 0 signalled/ok, 1 time-out, 2 abandoned, 3 failure (details on stderr).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"

namespace {

int FromWait(DWORD r) {
  if (r == WAIT_OBJECT_0) return 0;
  if (r == WAIT_TIMEOUT) return 1;
  if (r == WAIT_ABANDONED_0) return 2;
  std::fprintf(stderr, "wait failed: %u\n", GetLastError());
  return 3;
}

int Fail(const char* what) {
  std::fprintf(stderr, "%s failed: %u\n", what, GetLastError());
  return 3;
}

// Tells the test that this process is about to wait (a named semaphore the test counts).
void Ready(const std::u16string& name) {
  HANDLE ready = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, (name + u"-ready").c_str());
  if (ready) {
    ReleaseSemaphore(ready, 1, nullptr);
    CloseHandle(ready);
  }
}

// Takes the mutex and ends without releasing it.
int TakeMutexAndDie(const std::u16string& name) {
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!m) return Fail("OpenMutexW");
  DWORD r = WaitForSingleObject(m, 10000);
  if (r != WAIT_OBJECT_0) return FromWait(r);
  _exit(0);
}

// Takes the mutex, tells the test, and ends a little later without releasing it.
int TakeMutexAndDieLater(const std::u16string& name, DWORD ms) {
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!m) return Fail("OpenMutexW");
  DWORD r = WaitForSingleObject(m, 10000);
  if (r != WAIT_OBJECT_0) return FromWait(r);
  Ready(name);
  Sleep(ms);
  _exit(0);
}

int WaitMutex(const std::u16string& name, DWORD ms) {
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!m) return Fail("OpenMutexW");
  int rc = FromWait(WaitForSingleObject(m, ms));
  if (rc == 0 || rc == 2) ReleaseMutex(m);
  return rc;
}

int WaitEvent(const std::u16string& name, DWORD ms) {
  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (!e) return Fail("OpenEventW");
  Ready(name);
  return FromWait(WaitForSingleObject(e, ms));
}

// Joins the test's 64 KB mapping: must exist already, must hold the test's bytes; writes its own in the upper half.
int ShareMapping(const std::u16string& name) {
  SetLastError(0xdeadbeef);
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, name.c_str());
  if (!m) return Fail("CreateFileMappingW");
  if (GetLastError() != ERROR_ALREADY_EXISTS) return Fail("ERROR_ALREADY_EXISTS expected; CreateFileMappingW");
  auto* p = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!p) return Fail("MapViewOfFile");
  for (int i = 0; i < 0x8000; ++i)
    if (p[i] != static_cast<unsigned char>(i * 7)) {
      std::fprintf(stderr, "byte %d differs\n", i);
      return 3;
    }
  for (int i = 0x8000; i < 0x10000; ++i) p[i] = static_cast<unsigned char>(i * 13);
  if (zu::kernel::FlushOfViewReachesAFile(p)) return Fail("a section's flush would write to a disk;");
  if (!FlushViewOfFile(p + 0x8000, 0x8000)) return Fail("FlushViewOfFile");
  UnmapViewOfFile(p);
  CloseHandle(m);
  return 0;
}

// Opens the test's named mapping of a file: its flush must reach the file, and the file must hold "mapped file".
int FlushFileMapping(const std::u16string& name) {
  HANDLE m = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!m) return Fail("OpenFileMappingW");
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  if (!p) return Fail("MapViewOfFile");
  int r = 0;
  if (std::strncmp(p, "mapped file", 11) != 0) r = Fail("the file's bytes expected;");
  if (!zu::kernel::FlushOfViewReachesAFile(p + 3)) r = Fail("a mapped file's flush would not reach it;");
  std::memcpy(p, "from helper", 11);
  if (!FlushViewOfFile(p, 11)) r = Fail("FlushViewOfFile");
  UnmapViewOfFile(p);
  CloseHandle(m);
  return r;
}

// In a root of its own the test's names must not exist, and creating one must make a new object.
int ExpectMissing(const std::u16string& name) {
  SetLastError(0xdeadbeef);
  if (OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()) || GetLastError() != ERROR_FILE_NOT_FOUND)
    return Fail("OpenMutexW of a foreign root's name");
  SetLastError(0xdeadbeef);
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, (name + u"-event").c_str());
  if (!e || GetLastError() != ERROR_SUCCESS) return Fail("CreateEventW of a foreign root's name");
  return 0;
}

// Holds <prefix>-release, <prefix>-ready and the events <prefix>-0 … <prefix>-<count-1> (count + 2 holds of the
// root), tells the test through the semaphore, and keeps them until the release event is set.
int HoldEvents(const std::u16string& prefix, DWORD count) {
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, (prefix + u"-release").c_str());
  if (!release) return Fail("OpenEventW of the release event");
  HANDLE ready = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, (prefix + u"-ready").c_str());
  if (!ready) return Fail("OpenSemaphoreW of the ready semaphore");
  for (DWORD i = 0; i < count; ++i) {
    if (!OpenEventW(SYNCHRONIZE, FALSE, (prefix + u"-" + zu::ToUtf16(std::to_string(i))).c_str())) {
      std::fprintf(stderr, "event %u: ", i);
      return Fail("OpenEventW");
    }
  }
  ReleaseSemaphore(ready, 1, nullptr);
  // Ends without closing anything, as a killed process would: its holds stay until someone reclaims them.
  _exit(FromWait(WaitForSingleObject(release, 60000)));
}

// The open of an existing event must fail with `error`.
int ExpectOpenError(const std::u16string& name, DWORD error) {
  SetLastError(0xdeadbeef);
  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (e || GetLastError() != error) {
    std::fprintf(stderr, "OpenEventW gave %p, error %u; expected error %u\n", e, GetLastError(), error);
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  std::string cmd = argv[1];
  std::u16string name = zu::ToUtf16(argv[2]);
  DWORD ms = argc > 3 ? static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)) : 10000;
  if (cmd == "take-mutex-and-die") return TakeMutexAndDie(name);
  if (cmd == "take-mutex-and-die-later") return TakeMutexAndDieLater(name, ms);
  if (cmd == "wait-mutex") return WaitMutex(name, ms);
  if (cmd == "wait-event") return WaitEvent(name, ms);
  if (cmd == "share-mapping") return ShareMapping(name);
  if (cmd == "flush-file-mapping") return FlushFileMapping(name);
  if (cmd == "expect-missing") return ExpectMissing(name);
  if (cmd == "hold-events") return HoldEvents(name, ms);
  if (cmd == "expect-open-error") return ExpectOpenError(name, ms);
  return 3;
}
