// A child program for the process tests. With ZU_CHILD_OUT it writes, one per line: its GetCommandLineW, its
// current directory, the value of ZU_CHILD_VAR, whether ZU_COMMAND_LINE is still in its environment, its argv
// joined with "|", and its ZU_ROOT. Then, by ZU_CHILD_MODE: "pause" waits for a signal, "sleep" sleeps
// ZU_CHILD_SLEEP_MS milliseconds, "abort" aborts; at last it exits with the code in ZU_CHILD_EXIT (default 0).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/Utf.h"
#include "platform/module/CommandLine.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "(none)";
}

void Report(const char* path, int argc, char** argv) {
  FILE* f = std::fopen(path, "w");
  if (!f) return;
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string args;
  for (int i = 0; i < argc; ++i) args += (i ? "|" : "") + std::string(argv[i]);
  std::fprintf(f, "%s\n%s\n%s\n%s\n%s\n%s\n", zu::ToUtf8(GetCommandLineW()).c_str(), cwd, Env("ZU_CHILD_VAR"),
               std::getenv(zu::kCommandLineVariable) ? "present" : "absent", args.c_str(), Env("ZU_ROOT"));
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* out = std::getenv("ZU_CHILD_OUT")) Report(out, argc, argv);
  std::string mode = std::getenv("ZU_CHILD_MODE") ? std::getenv("ZU_CHILD_MODE") : "";
  if (mode == "pause") pause();
  if (mode == "sleep") usleep(static_cast<useconds_t>(std::atoi(Env("ZU_CHILD_SLEEP_MS"))) * 1000);
  if (mode == "abort") {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::abort();
  }
  const char* code = std::getenv("ZU_CHILD_EXIT");
  return code ? std::atoi(code) : 0;
}
