#pragma once
// The bad inputs every tool refuses in words, one table for all of them: a file that does not exist, a directory,
// an empty file, a file that cannot be read and a file of garbage. Tests run as root, who reads any file, so the
// unreadable one is unreadable only to a program run with RunToolWithoutOverride.
#include <string>
#include <vector>

#include "platform/testing/RunTool.h"

namespace zu::testing {

struct BadInput {
  const char* what;   // names the case in a failure message
  std::string path;   // made fresh for the call
  const char* says;   // words the refusal holds beside the path; empty for garbage (each tool has its own)
};

// The five cases in a new folder; the garbage file holds `garbage`.
std::vector<BadInput> MakeBadInputs(const std::string& garbage = "this is not what the tool reads\n\x01\x02\x03");

// RunTool, without the capabilities that let root read and search past file permissions.
ToolOutcome RunToolWithoutOverride(const std::string& program, std::vector<std::string> args);

}  // namespace zu::testing
