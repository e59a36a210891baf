/*
 * Stores a scripted list of devices and a log of searches in two files, so that separate processes
 * can share them. WriteDeviceList turns the list into JSON and ReadDeviceList turns it back, and
 * the key names in the two have to agree. Matching picks the devices that answer a search.
 * LogSearch appends one tab-separated line per search, which ReadSearchLog splits again. Reading
 * is lenient: a missing file gives an empty result, and unusable entries are skipped or read as
 * empty values.
 */
#include "devicemanager/discoverylist/DeviceList.h"

#include <errno.h>

#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/base/FileStore.h"
#include "platform/base/Json.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"

namespace ZuDiscoveryList {
namespace {

using zu::JsonValue;

// A path that cannot be mapped becomes empty; opening it then fails, which the readers treat like
// a missing file.
std::string LinuxPath(const std::u16string& windowsPath) {
  std::string path;
  return zu::MapToLinuxPath(windowsPath, path) == 0 ? path : std::string();
}

// A missing key and a value of another kind both read as empty, so a hand-written list may leave
// keys out.
std::u16string Text(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::String ? zu::ToUtf16(v->text) : std::u16string();
}

// A negative number reads as 0, like a missing one, and never reaches the unsigned cast.
DWORD Number(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::Number && v->number >= 0 ? static_cast<DWORD>(v->number) : 0;
}

bool Flag(const JsonValue& object, const char* key) {
  const JsonValue* v = object.Find(key);
  return v && v->kind == JsonValue::Kind::Bool && v->boolean;
}

// Escapes quotes, backslashes and control characters; a tab, for instance, is written as a
// four-digit escape ending in 0009. The unsigned cast matters for UTF-8 bytes from 0x80 up: as
// signed chars they would be negative and be taken for control characters.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : zu::ToUtf8(text)) {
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

// Removes the two prefixes in this order and in any case: "URN:UUID:ab" becomes "UUID:ab" and then
// "ab". The prefixes passed to the lambda must be lower case, as only the text is folded.
std::u16string WithoutPrefix(std::u16string text) {
  const auto starts = [&](std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::towlower(text[i]) != prefix[i]) return false;
    return true;
  };
  if (starts(u"urn:")) text.erase(0, 4);
  if (starts(u"uuid:")) text.erase(0, 5);
  return text;
}

// Compares character by character without regard to case; texts of different length never match.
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

// A file that is missing or does not parse to an object gives the default list, without an error
// to the caller.
DeviceList ReadDeviceList() {
  DeviceList list;
  std::ifstream in(LinuxPath(DeviceListFile()), std::ios::binary);
  if (!in) return list;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<JsonValue> root = zu::ParseJson(text.str(), &error);
  if (!root || root->kind != JsonValue::Kind::Object) return list;
  if (const JsonValue* devices = root->Find("devices"); devices && devices->kind == JsonValue::Kind::Array) {
    for (const JsonValue& d : devices->items) {
      if (d.kind != JsonValue::Kind::Object) continue;
      // The values are matched to the members by position, so their order must follow the
      // declaration of ReportedDevice.
      list.devices.push_back({Text(d, "identifier"), Text(d, "mac"), Text(d, "hostName"), Text(d, "ipAddress"),
                              Text(d, "manufacturer"), Text(d, "modelName"), Text(d, "serialNumber"),
                              Number(d, "functions"), Number(d, "networkType")});
    }
  }
  if (const JsonValue* s = root->Find("script"); s && s->kind == JsonValue::Kind::Object) {
    DiscoveryScript& script = list.script;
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
      for (const JsonValue& id : r->items) script.removed.push_back(zu::ToUtf16(id.text));
  }
  return list;
}

// Answers false when the path cannot be mapped or the file cannot be written. An error in creating
// the folder is not checked by itself, since the write then fails.
bool WriteDeviceList(const DeviceList& list) {
  const std::string path = LinuxPath(DeviceListFile());
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ostringstream out;
  out << "{\"devices\": [";
  for (size_t i = 0; i < list.devices.size(); ++i) {
    const ReportedDevice& d = list.devices[i];
    out << (i ? ",\n  " : "\n  ") << "{\"identifier\": " << Quoted(d.wsIdentifier) << ", \"mac\": " << Quoted(d.wsMAC)
        << ", \"hostName\": " << Quoted(d.wsHostName) << ", \"ipAddress\": " << Quoted(d.wsIPAddress)
        << ", \"manufacturer\": " << Quoted(d.wsManufacturer) << ", \"modelName\": " << Quoted(d.wsModelName)
        << ", \"serialNumber\": " << Quoted(d.wsSerialNumber) << ", \"functions\": " << d.dwFunctions
        << ", \"networkType\": " << d.dwNetworkType << "}";
  }
  const DiscoveryScript& s = list.script;
  out << "],\n \"script\": {\"init\": " << s.init << ", \"create\": " << s.create << ", \"search\": " << s.search
      << ", \"failed\": " << s.failed << ", \"failedBefore\": " << (s.failedBefore ? "true" : "false")
      << ", \"duplicates\": " << (s.duplicates ? "true" : "false")
      << ", \"thread\": " << (s.thread ? "true" : "false") << ", \"progress\": [";
  // Without the cast a BYTE would be written as a character: 40 would come out as "(".
  for (size_t i = 0; i < s.progress.size(); ++i) out << (i ? ", " : "") << static_cast<int>(s.progress[i]);
  out << "], \"removed\": [";
  for (size_t i = 0; i < s.removed.size(); ++i) out << (i ? ", " : "") << Quoted(s.removed[i]);
  out << "]}}\n";
  // Replaced whole: a stand-in searching in another process never reads half a list.
  return zu::store::WriteFileWhole(path, out.str()) == 0;
}

void RemoveDeviceList() {
  std::remove(LinuxPath(DeviceListFile()).c_str());
}

// A search by type takes all devices, whatever the text. Identifiers are compared without their
// prefixes on both sides, so "uuid:1" finds "urn:uuid:1". An address may also be a host name; the
// check for an empty one keeps an empty search text from matching devices that have no name.
std::vector<ReportedDevice> Matching(const DeviceList& list, SearchKind kind, const WCHAR* text) {
  std::vector<ReportedDevice> found;
  const std::u16string wanted = text ? text : u"";
  for (const ReportedDevice& d : list.devices) {
    bool match = kind == SearchKind::ByType;
    if (kind == SearchKind::ById) match = SameText(WithoutPrefix(d.wsIdentifier), WithoutPrefix(wanted));
    if (kind == SearchKind::ByAddress)
      match = SameText(d.wsIPAddress, wanted) || (!d.wsHostName.empty() && SameText(d.wsHostName, wanted));
    if (match) found.push_back(d);
  }
  return found;
}

// Writes component, kind and text, with "-" for a null text. The class and the name of the running
// program follow only when a class is given.
void LogSearch(const char* component, SearchKind kind, const WCHAR* text, const std::u16string& wsClass) {
  const char* name = kind == SearchKind::ById ? "id" : kind == SearchKind::ByAddress ? "address" : "type";
  const std::string path = LinuxPath(SearchLogFile());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Opened for appending, so searches from several processes collect in one log.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << component << '\t' << name << '\t' << (text ? zu::ToUtf8(text) : std::string("-"));
  if (!wsClass.empty()) out << '\t' << zu::ToUtf8(wsClass) << '\t' << program_invocation_short_name;
  out << '\n';
}

std::vector<RecordedSearch> ReadSearchLog() {
  std::vector<RecordedSearch> searches;
  std::ifstream in(LinuxPath(SearchLogFile()), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t');
    // Lines with fewer than two tabs lack a text field and are skipped. In "server", tab, "type",
    // tab, "-" the tabs are at 6 and 11, so the kind is the 4 characters from 7 and the text
    // starts at 12.
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    RecordedSearch r;
    r.wsComponent = zu::ToUtf16(line.substr(0, a));
    r.wsKind = zu::ToUtf16(line.substr(a + 1, b - a - 1));
    const size_t c = line.find('\t', b + 1);
    r.wsText = zu::ToUtf16(line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1));
    // The fourth and fifth fields are optional; without a third tab the class and process stay
    // empty.
    const size_t d = c == std::string::npos ? c : line.find('\t', c + 1);
    if (c != std::string::npos) r.wsClass = zu::ToUtf16(line.substr(c + 1, d == std::string::npos ? d : d - c - 1));
    if (d != std::string::npos) r.wsProcess = zu::ToUtf16(line.substr(d + 1));
    r.bById = r.wsKind == u"id";
    searches.push_back(std::move(r));
  }
  return searches;
}

void RemoveSearchLog() {
  std::remove(LinuxPath(SearchLogFile()).c_str());
}

}  // namespace ZuDiscoveryList
