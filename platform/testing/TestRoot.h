#pragma once
// Every test process runs below a root of its own, so that files, registry hives and named kernel objects of
// parallel tests never meet.
#include <string>
#include <vector>

namespace zu::testing {

// Makes the root below TMPDIR and points ZU_ROOT at it, once. Every program linked with the test kit has it made
// before its static initialisers run; calling it again (as the test main does) keeps that root.
void InitRoot();

// The ZU_ROOT of this test process (created empty at start, removed at exit unless ZU_KEEP_ROOT is set).
const std::string& Root();

// Ends every other process whose environment names this root as its ZU_ROOT (what the test started and left
// running, a status monitor whose window waits for a user who is not there): SIGTERM, then SIGKILL to those
// still there after 2 s. Their command lines, one per process. The root's removal at exit does it too.
std::vector<std::string> EndProcessesOfRoot();

// A fresh, empty folder below the root; each call gives a new one.
std::string MakeTempDir(const std::string& hint = "t");

// Folder of the calling test's sources (fixtures live there) and of the build tree.
inline std::string SourceDir() {
#ifdef ZU_TEST_SOURCE_DIR
  return ZU_TEST_SOURCE_DIR;
#else
  return ".";
#endif
}

inline std::string BinaryDir() {
#ifdef ZU_BINARY_DIR
  return ZU_BINARY_DIR;
#else
  return ".";
#endif
}

}  // namespace zu::testing
