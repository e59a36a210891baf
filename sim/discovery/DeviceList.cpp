/*
 * Keeps a set of simulated devices and a search script in one JSON file and appends each search
 * request to a tab-separated log. ReadFixture parses the file into a Fixture, Matching picks the
 * devices one search should report, and WriteFixture turns a Fixture back into text that
 * ReadFixture accepts, so the key names in both must stay the same. Nothing but the two constant
 * paths is held in memory between calls; the files are the state that callers share.
 */
#include "sim/discovery/DeviceList.h"

#include <errno.h>

#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/base/Json.h"

namespace zu::sim::discovery {
namespace {

using zu::JsonValue;

// MapToLinuxPath returns 0 on success. A path that cannot be mapped becomes an empty string, which
// ReadFixture then fails to open and WriteFixture refuses.
std::string LinuxPath(const std::u16string& windowsPath) {
  std::string path;
  return MapToLinuxPath(windowsPath, path) == 0 ? path : std::string();
}

// A missing key and a value of another kind both give the default, here an empty string. Number
// and Flag follow the same rule, so a device entry with few keys still loads.
std::u16string Text(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::String ? ToUtf16(v->text) : std::u16string();
}

// Negative numbers also give 0, and a fraction is cut off: 3.7 becomes 3.
DWORD Number(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::Number && v->number >= 0 ? static_cast<DWORD>(v->number) : 0;
}

bool Flag(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::Bool && v->boolean;
}

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::u16string WithoutPrefix(std::u16string text) {
  // Only the text is lowered, so the prefixes given here must be in lower case.
  const auto starts = [&](std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::towlower(text[i]) != prefix[i]) return false;
    return true;
  };
  // The order matters: "urn:uuid:12ab" loses "urn:" first and then "uuid:", which leaves "12ab".
  // The other way round "uuid:" would stay.
  if (starts(u"urn:")) text.erase(0, 4);
  if (starts(u"uuid:")) text.erase(0, 5);
  return text;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

const std::u16string& DeviceListFile() {
  static const std::u16string s_path = u"C:\\ZuStandIns\\Discovery\\devices.json";
  return s_path;
}

const std::u16string& SearchLogFile() {
  static const std::u16string s_path = u"C:\\ZuStandIns\\Discovery\\searches.log";
  return s_path;
}

Fixture ReadFixture() {
  Fixture fixture;
  std::ifstream in(LinuxPath(DeviceListFile()), std::ios::binary);
  if (!in) return fixture;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<JsonValue> root = zu::ParseJson(text.str(), &error);
  if (!root || root->kind != JsonValue::Kind::Object) return fixture;
  if (const JsonValue* devices = root->Find("devices"); devices && devices->kind == JsonValue::Kind::Array) {
    for (const JsonValue& d : devices->items) {
      if (d.kind != JsonValue::Kind::Object) continue;
      // The values are positional and must follow the order in which Device declares its fields.
      fixture.devices.push_back({Text(d, "identifier"), Text(d, "mac"), Text(d, "hostName"), Text(d, "ipAddress"),
                                 Text(d, "manufacturer"), Text(d, "modelName"), Text(d, "serialNumber"),
                                 Number(d, "functions"), Number(d, "networkType")});
    }
  }
  // Without a script object the defaults of Script stay: results of 0, flags off and empty lists.
  if (const JsonValue* s = root->Find("script"); s && s->kind == JsonValue::Kind::Object) {
    Script& script = fixture.script;
    script.init = Number(*s, "init");
    script.create = Number(*s, "create");
    script.search = Number(*s, "search");
    script.failed = Number(*s, "failed");
    script.failedBefore = Flag(*s, "failedBefore");
    script.duplicates = Flag(*s, "duplicates");
    script.thread = Flag(*s, "thread");
    if (const JsonValue* p = s->Find("progress"); p && p->kind == JsonValue::Kind::Array)
      for (const JsonValue& n : p->items) script.progress.push_back(static_cast<BYTE>(n.number));
    if (const JsonValue* r = s->Find("removed"); r && r->kind == JsonValue::Kind::Array)
      for (const JsonValue& id : r->items) script.removed.push_back(ToUtf16(id.text));
  }
  return fixture;
}

bool WriteFixture(const Fixture& fixture) {
  const std::string path = LinuxPath(DeviceListFile());
  if (path.empty()) return false;
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, opening the file below fails
  // and gives false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ostringstream out;
  out << "{\"devices\": [";
  for (size_t i = 0; i < fixture.devices.size(); ++i) {
    const Device& d = fixture.devices[i];
    out << (i ? ",\n  " : "\n  ") << "{\"identifier\": " << Quoted(d.wsIdentifier) << ", \"mac\": " << Quoted(d.wsMAC)
        << ", \"hostName\": " << Quoted(d.wsHostName) << ", \"ipAddress\": " << Quoted(d.wsIPAddress)
        << ", \"manufacturer\": " << Quoted(d.wsManufacturer) << ", \"modelName\": " << Quoted(d.wsModelName)
        << ", \"serialNumber\": " << Quoted(d.wsSerialNumber) << ", \"functions\": " << d.dwFunctions
        << ", \"networkType\": " << d.dwNetworkType << "}";
  }
  const Script& s = fixture.script;
  out << "],\n \"script\": {\"init\": " << s.init << ", \"create\": " << s.create << ", \"search\": " << s.search
      << ", \"failed\": " << s.failed << ", \"failedBefore\": " << (s.failedBefore ? "true" : "false")
      << ", \"duplicates\": " << (s.duplicates ? "true" : "false") << ", \"thread\": " << (s.thread ? "true" : "false")
      << ", \"progress\": [";
  // The cast makes the stream write a number; a BYTE would go out as a single character.
  for (size_t i = 0; i < s.progress.size(); ++i) out << (i ? ", " : "") << static_cast<int>(s.progress[i]);
  out << "], \"removed\": [";
  for (size_t i = 0; i < s.removed.size(); ++i) out << (i ? ", " : "") << Quoted(s.removed[i]);
  out << "]}}\n";
  // Written whole to a new file, then renamed over the list, so that a search never reads half a list.
  const std::string temporary = path + ".new";
  {
    // The block closes the file before the rename. The explicit flush brings out a write error
    // that the destructor would swallow.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!(file << out.str()) || !file.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<Device> Matching(const Fixture& fixture, SearchKind kind, const WCHAR* text) {
  std::vector<Device> found;
  const std::u16string wanted = text ? text : u"";
  for (const Device& d : fixture.devices) {
    // A search by type ignores the text and takes all devices; the other two kinds overwrite this
    // start value.
    bool match = kind == SearchKind::ByType;
    if (kind == SearchKind::ById) match = SameText(WithoutPrefix(d.wsIdentifier), WithoutPrefix(wanted));
    // An empty host name is not compared, so an empty or null text does not match a device just
    // because it has no name.
    if (kind == SearchKind::ByAddress)
      match = SameText(d.wsIPAddress, wanted) || (!d.wsHostName.empty() && SameText(d.wsHostName, wanted));
    if (match) found.push_back(d);
  }
  return found;
}

// Writes three fields, or five when a class is given. RecordedSearches splits the line at these
// tabs, so a change to the field order has to be made in both.
void LogSearch(const char* component, SearchKind kind, const WCHAR* text, const std::u16string& wsClass) {
  const char* name = kind == SearchKind::ById ? "id" : kind == SearchKind::ByAddress ? "address" : "type";
  const std::string path = LinuxPath(SearchLogFile());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << component << '\t' << name << '\t' << (text ? ToUtf8(text) : std::string("-"));
  if (!wsClass.empty()) out << '\t' << ToUtf8(wsClass) << '\t' << program_invocation_short_name;
  out << '\n';
}

}  // namespace zu::sim::discovery
