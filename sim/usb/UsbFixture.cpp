/*
 * Turns fixture text into node, extras and interface lists, and writes those lists to the device
 * tree. LoadFixture reads a file and passes its text to ParseFixture, which opens a node at each
 * section heading and lets NodeLine store the lines that follow in the latest node. nodes and
 * extras grow together, and AddToTree relies on equal indexes to pair them. SetPresent and
 * RemoveFromTree then find the same nodes by their identifiers, so both need the fixture that was
 * added.
 */
#include "sim/usb/UsbFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/setupapi/DevTree.h"

namespace ZuUsbSim {
namespace {

// Strips the carriage return too, so files with CRLF line ends parse the same. A blank string
// gives an empty one.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// ENUMERATOR\DEVICE\INSTANCE, three non-empty levels.
bool IsInstanceId(const std::u16string& id) {
  // For USB\VID_AAAA&PID_BBBB\SN, a is 3 and b is 21: there is text before, between and after the
  // two separators, and a third separator would refuse it.
  const size_t a = id.find(u'\\');
  const size_t b = a == std::u16string::npos ? a : id.find(u'\\', a + 1);
  return a != std::u16string::npos && b != std::u16string::npos && a > 0 && b > a + 1 && b + 1 < id.size() &&
         id.find(u'\\', b + 1) == std::u16string::npos;
}

bool Number(const std::string& text, DWORD& value) {
  char* end = nullptr;
  // Base 0 takes the prefix into account: 16 and 0x10 both give 16, while 010 gives 8. Trailing
  // text or a value above 32 bits is refused and leaves value unchanged.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFul) return false;
  value = static_cast<DWORD>(v);
  return true;
}

// One "key = value" line of a node section; false when the key is unknown or the value malformed.
bool NodeLine(const std::string& key, const std::string& value, zu::devtree::NodeSpec& node, NodeExtras& extras,
              UsbFixture& fixture) {
  const std::u16string v = zu::ToUtf16(value);
  // A blank in the key marks the "verb NAME" form. Only the first blank splits, so the name itself
  // may contain blanks.
  const size_t blank = key.find(' ');
  const std::string verb = key.substr(0, blank);
  const std::u16string name = blank == std::string::npos ? std::u16string() : zu::ToUtf16(Trim(key.substr(blank)));
  if (blank != std::string::npos) {
    if (name.empty()) return false;
    if (verb == "param") extras.params.emplace_back(name, v);
    else if (verb == "value") extras.values.emplace_back(name, v);
    else if (verb == "drivervalue") extras.driverValues.emplace_back(name, v);
    else if (verb == "dword") {
      DWORD n = 0;
      if (!Number(value, n)) return false;
      extras.dwordParams.emplace_back(name, n);
    } else {
      return false;
    }
    return true;
  }
  // A repeated single-valued key replaces the earlier value, while hwid and compat append in file
  // order.
  if (key == "class") node.wsClassGuid = v;
  else if (key == "hwid") node.hardwareIds.push_back(v);
  else if (key == "compat") node.compatibleIds.push_back(v);
  else if (key == "prefix") node.wsParentIdPrefix = v;
  else if (key == "container") node.wsContainerId = v;
  else if (key == "driver") node.wsDriver = v;
  else if (key == "name") node.wsFriendlyName = v;
  else if (key == "desc") node.wsDeviceDesc = v;
  else if (key == "config") return Number(value, node.dwConfigFlags);
  else if (key == "iface") {
    std::istringstream in(value);
    std::string guid, path, target;
    if (!(in >> guid >> path >> target) || path.rfind("\\\\?\\", 0) != 0) return false;
    fixture.interfaces.push_back({node.wsId, zu::ToUtf16(guid), zu::ToUtf16(path), target});
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ParseFixture(const std::string& text, UsbFixture& fixture, std::string& error) {
  // Starts from an empty fixture; after a failure it holds whatever was parsed before the bad
  // line.
  fixture = UsbFixture{};
  std::istringstream in(text);
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    const std::string s = Trim(raw);
    // Comments count only at the start of a line; a later # or ; belongs to the value.
    if (s.empty() || s[0] == '#' || s[0] == ';') continue;
    const std::string where = "line " + std::to_string(line) + ": ";
    if (s.front() == '[') {
      if (s.back() != ']' || s.compare(0, 6, "[node ") != 0) {
        error = where + "a section is [node ID]";
        return false;
      }
      zu::devtree::NodeSpec node;
      // Six characters of "[node " and the closing bracket come off: "[node A\B\C]" has 12
      // characters, so 5 are taken from position 6. The checks above guarantee at least 7, so the
      // subtraction cannot wrap.
      node.wsId = zu::ToUtf16(Trim(s.substr(6, s.size() - 7)));
      if (!IsInstanceId(node.wsId)) {
        error = where + "not a device instance identifier";
        return false;
      }
      fixture.nodes.push_back(node);
      fixture.extras.emplace_back();
      continue;
    }
    // The first = splits the line, so "name = A=B" gives the value "A=B".
    const size_t eq = s.find('=');
    if (eq == std::string::npos || fixture.nodes.empty()) {
      error = where + (fixture.nodes.empty() ? "a value before the first [node ID]" : "expected KEY = VALUE");
      return false;
    }
    if (!NodeLine(Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)), fixture.nodes.back(), fixture.extras.back(),
                  fixture)) {
      error = where + "unknown key or bad value: " + s;
      return false;
    }
  }
  if (fixture.nodes.empty()) {
    error = "no [node ID] in the fixture";
    return false;
  }
  return true;
}

bool LoadFixture(const std::string& path, UsbFixture& fixture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  // An empty file yields empty text, which ParseFixture refuses for having no node.
  text << in.rdbuf();
  return ParseFixture(text.str(), fixture, error);
}

// Stops at the first error and leaves what it has written in place; RemoveFromTree clears that up.
DWORD AddToTree(const UsbFixture& fixture) {
  for (size_t i = 0; i < fixture.nodes.size(); ++i) {
    zu::devtree::NodeSpec node = fixture.nodes[i];
    node.bPresent = true;
    if (DWORD e = zu::devtree::AddNode(node)) return e;
    if (DWORD e = zu::devtree::SetNodeDword(node.wsId, zu::devtree::kPresentValue, 1)) return e;
    const NodeExtras& x = fixture.extras[i];
    for (const auto& [name, value] : x.params)
      if (DWORD e = zu::devtree::SetDeviceParameter(node.wsId, name, value)) return e;
    for (const auto& [name, value] : x.dwordParams)
      if (DWORD e = zu::devtree::SetDeviceParameterDword(node.wsId, name, value)) return e;
    for (const auto& [name, value] : x.values)
      if (DWORD e = zu::devtree::SetNodeText(node.wsId, name, value)) return e;
    for (const auto& [name, value] : x.driverValues) {
      // Checked here because a section may give its driver line after its drivervalue lines.
      if (node.wsDriver.empty()) return ERROR_INVALID_PARAMETER;
      if (DWORD e = zu::devtree::SetDriverValue(node.wsDriver, name, value)) return e;
    }
  }
  // Interfaces follow once all nodes are written, so the node each one names is already there.
  for (const InterfaceSpec& iface : fixture.interfaces)
    if (DWORD e = zu::devtree::AddInterface(iface.wsNode, iface.wsClassGuid, iface.wsPath)) return e;
  return 0;
}

DWORD SetPresent(const UsbFixture& fixture, bool bPresent) {
  for (const auto& node : fixture.nodes)
    if (DWORD e = zu::devtree::SetNodeDword(node.wsId, zu::devtree::kPresentValue, bPresent ? 1 : 0)) return e;
  return 0;
}

DWORD RemoveFromTree(const UsbFixture& fixture) {
  DWORD first = 0;
  // Goes backwards so that nodes listed later, such as children after their parent, leave first. A
  // missing node is no error, so a partly added or already removed fixture can be removed; other
  // errors do not stop the loop, and the first is returned.
  for (auto it = fixture.nodes.rbegin(); it != fixture.nodes.rend(); ++it) {
    const DWORD e = zu::devtree::RemoveNode(it->wsId);
    if (e && e != ERROR_FILE_NOT_FOUND && !first) first = e;
  }
  return first;
}

}  // namespace ZuUsbSim
