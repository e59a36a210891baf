// The other process of the status channel's tests. Job texts travel as UTF-8 files.
//   zu_status_helper exchange <printer> <publish 0|1> <job file> [scope2]
//       one UpdateFaxStatus; prints "result=0|1" and the out record's text
//   zu_status_helper monitor <printer> <job file> <ready event name> <stop event name>
//       creates the block, lists the job, sets the ready event and answers asynchronous exchanges until the stop
//       event is set
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
using ZuDovecastStatus::CFaxStatusNotification;

namespace {

bool ReadJob(const char* path, CDovecastSettingsInfo& job) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return in.good() || in.eof() ? job.Deserialize(zu::ToUtf16(ss.str())) : false;
}

int Exchange(int argc, char** argv) {
  if (argc < 5) return 2;
  if (argc > 5 && std::string(argv[5]) == "scope2") ZuDovecastStatus::testing::UseSecondNameScope(true);
  CDovecastSettingsInfo job, out;
  if (!ReadJob(argv[4], job)) return 3;
  const std::u16string wsPrinter = zu::ToUtf16(argv[2]);
  CFaxStatusNotification channel(wsPrinter.c_str());
  const bool bResult = channel.UpdateFaxStatus(job, out, std::string(argv[3]) == "1");
  std::u16string wsText;
  std::cout << "result=" << (bResult ? 1 : 0) << "\n" << zu::ToUtf8(out.Serialize(wsText));
  return 0;
}

int Monitor(int argc, char** argv) {
  if (argc < 6) return 2;
  CDovecastSettingsInfo job;
  if (!ReadJob(argv[3], job)) return 3;
  const std::u16string wsPrinter = zu::ToUtf16(argv[2]);
  const std::u16string wsReady = zu::ToUtf16(argv[4]);
  const std::u16string wsStop = zu::ToUtf16(argv[5]);
  HANDLE hStop = CreateEventW(nullptr, TRUE, FALSE, wsStop.c_str());
  HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, wsReady.c_str());
  CFaxStatusNotification channel(wsPrinter.c_str());
  if (hStop == nullptr || !channel.CreateSharedMemory() || !channel.LockSharedMemory()) return 4;
  channel.SetFaxJob(job);
  if (!channel.WriteToSharedMemory()) return 5;
  SetEvent(hReady);
  // Ends with its test as well: a test that dies never leaves a monitor behind.
  const pid_t parent = getppid();
  while (WaitForSingleObject(hStop, 200) == WAIT_TIMEOUT && getppid() == parent) {
  }
  CloseHandle(hReady);
  CloseHandle(hStop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "exchange") return Exchange(argc, argv);
  if (mode == "monitor") return Monitor(argc, argv);
  return 2;
}
