// The probe flavour of the module: the scripted fax-service double stands in for the device's fax service when
// ZU_FAX_SCRIPT names a script. Script lines (UTF-8; "#" starts a comment):
//   answer CALL HR [HR ...]   the next calls of that name answer these codes (hex 0x... or decimal), one each
//   default CALL HR           every later call of that name answers HR (S_OK unless set)
//   station NAME NUMBER       what get_StationInfo answers
//   calls FILE                each call is appended to FILE (the rest of the line) as it happens:
//                             "CALL TEXT NUMBER"
// A script that cannot be read, or a line that is not understood, leaves the double out (traced on stderr), so a
// typo never sends to a real device unnoticed: the send then fails to open the service.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "faxservice/testing/ScriptedFaxService.h"
#include "platform/base/Utf.h"

namespace {

using ZuDeviceModel::testing::CFaxServiceScript;
using ZuDeviceModel::testing::CScriptedFaxServiceInstall;
using ZuDeviceModel::testing::FaxCall;

constexpr const char* kCallNames[] = {
    "CancelFax", "CheckJobStatus", "CloseDevice", "CloseSession", "CreateFaxJob", "CreateInstance", "EndFax",
    "GetFaxLogEntries", "GetFaxLogInfo", "GetJobFactory", "Initialize", "OpenDevice", "OpenSession",
    "SendFaxPageConfig", "SendFaxPageImage", "StartFax", "get_DovecastJobStatus", "get_FaxJobState",
    "get_FaxTxErrorStatus", "get_FaxTxPageState", "get_FaxPrefix", "get_FaxTxPhoneNumber", "get_JobUri",
    "get_NumPages", "get_StationInfo", "set_FaxApplicationName", "set_FaxDriverType", "set_FaxFileName",
    "set_FaxMachineName", "set_FaxResolution", "set_FaxPrefix", "set_FaxTxPhoneNumber", "set_FaxUserDomain",
    "set_FaxUserName", "set_NumPages", "get_FaxUserName", "get_FaxUserDomain", "get_FaxMachineName",
    "get_FaxApplicationName", "get_FaxFileName", "get_FaxDriverType",
};

bool ParseCode(const std::string& text, HRESULT& hr) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != 0 || v > 0xFFFFFFFFull) return false;
  hr = static_cast<HRESULT>(static_cast<DWORD>(v));
  return true;
}

class CProbe {
 public:
  CProbe() {
    const char* path = std::getenv("ZU_FAX_SCRIPT");
    if (path == nullptr || *path == 0) return;
    std::string error;
    if (!Load(path, error)) {
      std::fprintf(stderr, "ZU_FAX_SCRIPT %s: %s; the scripted fax service is not installed\n", path, error.c_str());
      return;
    }
    for (const char* name : kCallNames) {
      m_script.On(name, [this, name](const FaxCall& call) { return Answer(name, call); });
    }
    m_pInstall = new CScriptedFaxServiceInstall(m_script);
  }
  // The install stays for the life of the process: the module's users may still hold the double's objects.

 private:
  bool Load(const char* path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
      error = "cannot be read";
      return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string verb;
      if (!(words >> verb)) continue;
      std::vector<std::string> args;
      if (verb == "calls") {
        std::string rest;
        std::getline(words >> std::ws, rest);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
        if (!rest.empty()) args.push_back(rest);
      } else {
        for (std::string w; words >> w;) args.push_back(w);
      }
      if (!Apply(verb, args)) {
        error = "line " + std::to_string(number) + " is not understood";
        return false;
      }
    }
    return true;
  }

  bool Apply(const std::string& verb, const std::vector<std::string>& args) {
    if (verb == "answer" && args.size() >= 2) {
      for (size_t i = 1; i < args.size(); ++i) {
        HRESULT hr = S_OK;
        if (!ParseCode(args[i], hr)) return false;
        m_answers[args[0]].push_back(hr);
      }
      return true;
    }
    if (verb == "default" && args.size() == 2) return ParseCode(args[1], m_defaults[args[0]]);
    if (verb == "station" && args.size() == 2) {
      m_script.stationName = zu::ToUtf16(args[0]);
      m_script.stationNumber = zu::ToUtf16(args[1]);
      return true;
    }
    if (verb == "calls" && args.size() == 1) {
      m_callsFile = args[0];
      return true;
    }
    return false;
  }

  HRESULT Answer(const std::string& name, const FaxCall& call) {
    std::lock_guard lock(m_mutex);
    if (!m_callsFile.empty()) {
      if (FILE* f = std::fopen(m_callsFile.c_str(), "a")) {
        std::fprintf(f, "%s %s %u\n", name.c_str(), zu::ToUtf8(call.text).c_str(), call.number);
        std::fclose(f);
      }
    }
    auto& queue = m_answers[name];
    if (!queue.empty()) {
      const HRESULT hr = queue.front();
      queue.erase(queue.begin());
      return hr;
    }
    auto it = m_defaults.find(name);
    return it == m_defaults.end() ? S_OK : it->second;
  }

  CFaxServiceScript m_script;
  CScriptedFaxServiceInstall* m_pInstall = nullptr;
  std::mutex m_mutex;
  std::map<std::string, std::vector<HRESULT>> m_answers;
  std::map<std::string, HRESULT> m_defaults;
  std::string m_callsFile;
};

CProbe* const g_pProbe = new CProbe;

}  // namespace
