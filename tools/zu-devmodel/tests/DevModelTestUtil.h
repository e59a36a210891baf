/*
 * A test writes its documents with Document and WriteFile, gives the emulator its rules through
 * Script and runs the tool with Devmodel. It then checks both sides: Fields parses what the tool
 * printed, while Requests and JsonField pick out what the emulator logged. The helpers assert
 * nothing themselves, so a missing field or request shows up as an empty string or vector.
 */
#pragma once
// What the tool's tests against the device emulator share: running the tool at an emulator, its NAME=VALUE
// lines, the request log's lines and fields, and files the tests write.
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "datamodel/vedraxml/NamespaceBase.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace zu::devmodel_testing {

using zu::testing::CDeviceEmulator;
using zu::testing::RunTool;
using zu::testing::ToolOutcome;

inline std::map<std::string, std::string> Fields(const std::string& out) {
  std::map<std::string, std::string> fields;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    // A space before the first '=' marks a line that is not a field: "hr=0x00000000" is kept,
    // "descriptor ... anonymous=0" is dropped. With no space at all, find gives npos, which is
    // greater than eq. A repeated name keeps its last value.
    if (eq != std::string::npos && line.find(' ') > eq) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

inline ToolOutcome Devmodel(const CDeviceEmulator& device, std::vector<std::string> args) {
  std::vector<std::string> all = {"--device", device.HostPort(), "--model", "M", "--serial", "S"};
  all.insert(all.end(), args.begin(), args.end());
  return RunTool(ZU_DEVMODEL_TOOL, all);
}

// The log lines of one method and URI.
inline std::vector<std::string> Requests(const CDeviceEmulator& device, const std::string& method,
                                         const std::string& uri) {
  std::vector<std::string> found;
  for (const std::string& line : device.LogLines())
    if (line.find("\"method\": \"" + method + "\"") != std::string::npos &&
        line.find("\"uri\": \"" + uri + "\"") != std::string::npos)
      found.push_back(line);
  return found;
}

inline std::string JsonField(const std::string& line, const std::string& name) {
  std::smatch m;
  if (std::regex_search(line, m, std::regex("\"" + name + "\": \"([^\"]*)\""))) return m[1];
  return "";
}

inline std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = zu::testing::MakeTempDir("docs") + "/" + name;
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned.
  std::ofstream(path) << text;
  return path;
}

inline std::string Document(const std::string& root, const std::string& path, const std::string& content) {
  // The namespace is bound to the prefix p on the root, so elements in content have to be written
  // with p: too.
  return std::string("<p:") + root + " xmlns:p=\"" + ZU_NAMESPACE_BASE_UTF8 + "/schemas/imaging/con/" + path + "\">" +
         content + "</p:" + root + ">";
}

inline std::string Script(const std::string& rules) {
  return WriteFile("script.json", "{\"rules\": [" + rules + "]}");
}

}  // namespace zu::devmodel_testing
