#pragma once
// A scriptable stand-in for a device's whole fax service: the service, its job factory, the XML and SOAP jobs,
// the activity log, and the device access that opens the device. The script says what every call answers and
// when; every call is recorded in order with its arguments and the tick it was made at.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"

namespace ZuDeviceModel::testing {

struct FaxCall {
  std::string name;        // the interface operation, e.g. "SendFaxPageImage"
  std::u16string text;     // its string argument (number, resource, job address, path …)
  DWORD number = 0;        // its number argument (pages, resolution, size, job type)
  std::vector<BYTE> bytes;  // SendFaxPageImage's bytes
  FaxPageConfig config;    // SendFaxPageConfig's configuration
  DWORD tick = 0;          // GetTickCount at the call
  int nth = 0;             // 1 for the first call of this name, 2 for the second …
};

// What the device reports through CheckJobStatus and get_DovecastJobStatus.
struct DeviceJobState {
  DWORD machine = kMachineTransmitting;
  DWORD error = kErrorOK;
  DWORD page = kPageSent;
  DWORD job = kJobProcessing;
};

class CFaxServiceScript {
 public:
  using Rule = std::function<HRESULT(const FaxCall&)>;

  // The next calls of that name answer these codes, one each; then the default.
  void Answer(const std::string& call, std::vector<HRESULT> answers);
  // Every call of that name answers hr once the queued answers are used up (S_OK unless set).
  void Default(const std::string& call, HRESULT hr);
  // Decides the answer (and may act, e.g. on the status channel) before queued answers and defaults.
  void On(const std::string& call, Rule rule);

  // CheckJobStatus takes the next state; once they are used up, the job is processing and transmitting with
  // its page sent until EndFax, and completed after it.
  std::vector<DeviceJobState> states;
  // Each GetFaxLogEntries takes the next snapshot (both session types mixed); the last one repeats.
  std::vector<std::vector<FaxLogEntry>> logReads;

  std::u16string stationName = u"Station";
  std::u16string stationNumber = u"5550100";
  std::u16string jobUri = u"/Fax/Jobs/1";
  std::u16string resourceUri = u"/Fax/Jobs/1/Page";
  std::u16string errorText = u"Error";
  // What the product settings and the product information answer: a device that may fax.
  bool bFaxEnabled = true;
  bool bControlPanelRestricted = false;
  std::u16string makeAndModel = u"Corvo Dovecast 4200 MFP";
  std::u16string serialNumber = u"CN12345";
  bool bPasswordSet = false;
  // What the fax capabilities answer: no dialing prefix, faxing from the computer allowed.
  bool bPrefixFeature = false;
  bool bPrefixEnabled = false;
  std::u16string faxPrefix;
  bool bFaxFromComputer = true;

  // Filled by the double.
  std::vector<DWORD> jobTypes;  // CreateFaxJob's types
  int openedServices = 0;
  int liveObjects = 0;          // service, factory, log and job objects not yet released

  std::vector<FaxCall> Calls() const;
  std::vector<std::string> Names() const;
  std::vector<FaxCall> Calls(const std::string& name) const;
  void ClearCalls();

  // The double's side: records the call and gives its answer.
  HRESULT Take(FaxCall call);
  DeviceJobState CurrentState() const;
  void NextState();
  std::vector<FaxLogEntry> NextLogRead();

 private:
  mutable std::recursive_mutex m_mutex;
  std::vector<FaxCall> m_calls;
  std::map<std::string, std::vector<HRESULT>> m_answers;
  std::map<std::string, HRESULT> m_defaults;
  std::map<std::string, Rule> m_rules;
  std::map<std::string, int> m_counts;
  DeviceJobState m_current;
  bool m_bEnded = false;
  size_t m_nextState = 0;
  size_t m_nextLog = 0;
};

// Registers the double's service factory for the fax service type and installs its device access for the
// lifetime of the object; the previous device access comes back at its end. Calls to the device access are
// recorded as "OpenDevice" (the identifier and connection type) and "CloseDevice".
class CScriptedFaxServiceInstall {
 public:
  explicit CScriptedFaxServiceInstall(CFaxServiceScript& script);
  ~CScriptedFaxServiceInstall();
  CScriptedFaxServiceInstall(const CScriptedFaxServiceInstall&) = delete;
  CScriptedFaxServiceInstall& operator=(const CScriptedFaxServiceInstall&) = delete;

 private:
  class Access;
  std::unique_ptr<Access> m_pAccess;
  IDeviceAccess* m_pPrevious = nullptr;
};

}  // namespace ZuDeviceModel::testing
