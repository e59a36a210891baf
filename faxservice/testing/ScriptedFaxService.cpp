/*
 * Stands in for a fax device's service, so that the print path can run against answers a test has
 * written down. Installing it publishes the script, registers a service factory and replaces the
 * device access; the factory then creates a service that hands out jobs, logs and capabilities.
 * The scripted calls of these objects go through Take(), which records the call and picks its
 * result, while the values they return come from the script's fields. The objects keep a plain
 * reference to the script, so it must outlive them.
 */
#include "faxservice/testing/ScriptedFaxService.h"

#include <atomic>

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/servicemodellib/FaxCapabilities.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "platform/kernel/Kernel.h"

namespace ZuDeviceModel::testing {

// Adds to the end of the call's queue, so repeated calls extend it. After Answer("StartFax",
// {E_FAIL, S_OK}) the first StartFax fails, the second succeeds, and the third falls back to the
// rule or the default.
void CFaxServiceScript::Answer(const std::string& call, std::vector<HRESULT> answers) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto& queue = m_answers[call];
  queue.insert(queue.end(), answers.begin(), answers.end());
}

// Replaces an earlier default of the same call. It counts only when no queued answer is left and
// no rule is set; without any of them the result is S_OK.
void CFaxServiceScript::Default(const std::string& call, HRESULT hr) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_defaults[call] = hr;
}

// One rule per call name, the latest winning. Queued answers are used up before the rule is asked,
// and an empty rule counts as none.
void CFaxServiceScript::On(const std::string& call, Rule rule) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_rules[call] = std::move(rule);
}

// Returns a copy made under the lock, so a test can go through it while other threads still record
// calls.
std::vector<FaxCall> CFaxServiceScript::Calls() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_calls;
}

std::vector<std::string> CFaxServiceScript::Names() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::vector<std::string> names;
  for (const FaxCall& c : m_calls) names.push_back(c.name);
  return names;
}

// Compares the whole name and keeps the order of recording.
std::vector<FaxCall> CFaxServiceScript::Calls(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  std::vector<FaxCall> calls;
  for (const FaxCall& c : m_calls)
    if (c.name == name) calls.push_back(c);
  return calls;
}

// Empties the record alone. The counters, queues, rules and states stay, so after three
// CheckJobStatus calls and a clear the next one still has nth 4.
void CFaxServiceScript::ClearCalls() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_calls.clear();
}

// Decides every scripted result in this order: queued answer, rule, default, S_OK. The call is
// recorded before its result is known, so failed calls appear in the record as well.
HRESULT CFaxServiceScript::Take(FaxCall call) {
  Rule rule;
  HRESULT hr = S_OK;
  bool bAnswered = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stamped under the lock, so the order of the ticks agrees with the order of the record.
    call.tick = GetTickCount();
    // Counts per name and starts at 1, so a rule can act on, say, the second call only.
    call.nth = ++m_counts[call.name];
    // The flag follows the call and not its result: an EndFax that the script makes fail still
    // marks the job as ended for NextState().
    if (call.name == "StartFax") m_bEnded = false;
    if (call.name == "EndFax") m_bEnded = true;
    m_calls.push_back(call);
    // The rule is copied out while the lock is held, so it can run after the release even if On()
    // replaces it meanwhile.
    auto itRule = m_rules.find(call.name);
    if (itRule != m_rules.end()) rule = itRule->second;
    auto itQueue = m_answers.find(call.name);
    if (itQueue != m_answers.end() && !itQueue->second.empty()) {
      hr = itQueue->second.front();
      // Each queued answer serves one call.
      itQueue->second.erase(itQueue->second.begin());
      bAnswered = true;
    } else {
      auto itDefault = m_defaults.find(call.name);
      if (itDefault != m_defaults.end()) hr = itDefault->second;
    }
  }
  // Outside the lock: a rule may talk to the status channel or read the calls.
  if (rule && !bAnswered) return rule(call);
  return hr;
}

// Reading does not advance the script, so the getters called after one CheckJobStatus describe the
// same moment.
DeviceJobState CFaxServiceScript::CurrentState() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_current;
}

// With two states the first two steps give states[0] and states[1]. Each later step gives a blank
// state, whose job value becomes kJobCompleted once EndFax has been recorded.
void CFaxServiceScript::NextState() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_nextState < states.size()) {
    m_current = states[m_nextState++];
  } else {
    // Starts from a fresh value, so an error or page state of the last scripted step does not
    // linger.
    m_current = DeviceJobState{};
    if (m_bEnded) m_current.job = kJobCompleted;
  }
}

// The last read repeats for ever: with two entries in logReads the calls return entries 0, 1, 1,
// 1. The check for an empty list also keeps size() - 1 from wrapping round.
std::vector<FaxLogEntry> CFaxServiceScript::NextLogRead() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (logReads.empty()) return {};
  const size_t i = m_nextLog < logReads.size() ? m_nextLog++ : logReads.size() - 1;
  return logReads[i];
}

namespace {

// Fills in what the caller knows; tick and nth are set later by Take().
FaxCall Call(const char* name, std::u16string text = {}, DWORD number = 0) {
  FaxCall call;
  call.name = name;
  call.text = std::move(text);
  call.number = number;
  return call;
}

// What the print path never asks the double for.
template <class T>
HRESULT NotScripted(T** pp) {
  // The output is cleared although the call fails, so a caller that looks at the pointer instead
  // of the result finds no object.
  if (pp != nullptr) *pp = nullptr;
  return E_NOTIMPL;
}

// Base of the doubles handed out to the print path. It keeps liveObjects equal to the number that
// exist, so a value above zero at the end points to a reference that was not released.
class CCounted : public IDisposableImpl {
 public:
  explicit CCounted(CFaxServiceScript& script) : m_script(script) {
    std::lock_guard<std::mutex> lock(Mutex());
    ++m_script.liveObjects;
  }
  // Writes to the script, which therefore has to be alive until the last double is gone.
  ~CCounted() override {
    std::lock_guard<std::mutex> lock(Mutex());
    --m_script.liveObjects;
  }

 protected:
  // One mutex for all counted objects, apart from the script's own lock; as a function-local
  // static it is initialised once even when threads race for it.
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  CFaxServiceScript& m_script;
};

// Records what the print path sets. Only the phone number and the page count can be read back; the
// user, machine, application, file, driver and prefix getters give an empty text whatever was set.
class CScriptedJob : public CCounted, public IFaxJob {
 public:
  CScriptedJob(CFaxServiceScript& script, DWORD dwType) : CCounted(script), m_dwType(dwType) {}
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT get_FaxTxPhoneNumber(std::u16string& ws) override {
    // Filled before the script is asked, so the caller gets the number even when the scripted
    // result is a failure. The page count, the states and the error text below work the same way.
    ws = m_wsNumber;
    return m_script.Take(Call("get_FaxTxPhoneNumber", ws));
  }
  HRESULT set_FaxTxPhoneNumber(const std::u16string& ws) override {
    m_wsNumber = ws;
    return m_script.Take(Call("set_FaxTxPhoneNumber", ws));
  }
  HRESULT get_FaxPrefix(std::u16string& ws) override { return Get(ws, "get_FaxPrefix"); }
  HRESULT set_FaxPrefix(const std::u16string& ws) override { return m_script.Take(Call("set_FaxPrefix", ws)); }
  HRESULT get_NumPages(DWORD& n) override { n = m_nPages; return m_script.Take(Call("get_NumPages")); }
  HRESULT set_NumPages(DWORD n) override {
    m_nPages = n;
    return m_script.Take(Call("set_NumPages", {}, n));
  }
  HRESULT get_JobUri(std::u16string& ws) override {
    const HRESULT hr = m_script.Take(Call("get_JobUri"));
    // Unlike those getters, a failure here wipes the output, so no address of an earlier job can
    // be left in it.
    ws = SUCCEEDED(hr) ? m_script.jobUri : std::u16string();
    return hr;
  }
  HRESULT set_FaxResolution(DWORD n) override { return m_script.Take(Call("set_FaxResolution", {}, n)); }
  HRESULT get_DovecastJobStatus(DovecastJobStatus& status) override {
    // Taken as one copy, so machine, error and page values belong to the same scripted step.
    const DeviceJobState state = m_script.CurrentState();
    status.m_nMachineStatus = state.machine;
    status.m_nErrorStatus = state.error;
    status.m_nPageState = state.page;
    status.m_wsResourceURI = m_script.resourceUri;
    return m_script.Take(Call("get_DovecastJobStatus"));
  }
  HRESULT get_FaxJobState(DWORD& n) override {
    n = m_script.CurrentState().job;
    return m_script.Take(Call("get_FaxJobState"));
  }
  HRESULT get_FaxTxPageState(std::u16string& ws) override { return Get(ws, "get_FaxTxPageState"); }
  HRESULT get_FaxTxErrorStatus(std::u16string& ws) override {
    ws = m_script.errorText;
    return m_script.Take(Call("get_FaxTxErrorStatus"));
  }
  // Records the job's type as the number, so the record shows whether a SOAP or an XML job was
  // started.
  HRESULT StartFax() override { return m_script.Take(Call("StartFax", {}, m_dwType)); }
  HRESULT EndFax() override { return m_script.Take(Call("EndFax")); }
  HRESULT CancelFax() override { return m_script.Take(Call("CancelFax")); }
  HRESULT SendFaxPageConfig(const std::u16string& wsResource, const FaxPageConfig* pConfig) override {
    FaxCall call = Call("SendFaxPageConfig", wsResource);
    // Copies the configuration, because the caller's pointer need not stay valid after the call. A
    // null pointer leaves the recorded one at its default.
    if (pConfig != nullptr) call.config = *pConfig;
    return m_script.Take(std::move(call));
  }
  HRESULT SendFaxPageImage(const std::u16string& wsResource, const BYTE* pData, DWORD cb) override {
    FaxCall call = Call("SendFaxPageImage", wsResource, cb);
    // The number holds the size the caller gave, even without data: a null pointer with cb = 10 is
    // recorded as number 10 with no bytes.
    if (pData != nullptr) call.bytes.assign(pData, pData + cb);
    return m_script.Take(std::move(call));
  }
  // The one call that moves the scripted states on. A failed poll does not advance them, so the
  // same state is still current afterwards and the next successful poll takes the one that
  // follows.
  HRESULT CheckJobStatus(const std::u16string& wsJobUri) override {
    const HRESULT hr = m_script.Take(Call("CheckJobStatus", wsJobUri));
    if (SUCCEEDED(hr)) m_script.NextState();
    return hr;
  }
  HRESULT get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) override {
    const HRESULT hr = m_script.Take(Call("get_StationInfo"));
    // On failure both outputs keep what the caller had in them.
    if (SUCCEEDED(hr)) {
      wsName = m_script.stationName;
      wsNumber = m_script.stationNumber;
    }
    return hr;
  }
  HRESULT set_DeviceAddress(const std::u16string& ws) override {
    return m_script.Take(Call("set_DeviceAddress", ws));
  }
  HRESULT get_FaxUserName(std::u16string& ws) override { return Get(ws, "get_FaxUserName"); }
  HRESULT get_FaxUserDomain(std::u16string& ws) override { return Get(ws, "get_FaxUserDomain"); }
  HRESULT set_FaxUserName(const std::u16string& ws) override { return m_script.Take(Call("set_FaxUserName", ws)); }
  HRESULT get_FaxMachineName(std::u16string& ws) override { return Get(ws, "get_FaxMachineName"); }
  HRESULT set_FaxUserDomain(const std::u16string& ws) override {
    return m_script.Take(Call("set_FaxUserDomain", ws));
  }
  HRESULT get_FaxApplicationName(std::u16string& ws) override { return Get(ws, "get_FaxApplicationName"); }
  HRESULT set_FaxMachineName(const std::u16string& ws) override {
    return m_script.Take(Call("set_FaxMachineName", ws));
  }
  HRESULT get_FaxFileName(std::u16string& ws) override { return Get(ws, "get_FaxFileName"); }
  HRESULT set_FaxApplicationName(const std::u16string& ws) override {
    return m_script.Take(Call("set_FaxApplicationName", ws));
  }
  HRESULT get_FaxDriverType(std::u16string& ws) override { return Get(ws, "get_FaxDriverType"); }
  HRESULT set_FaxFileName(const std::u16string& ws) override { return m_script.Take(Call("set_FaxFileName", ws)); }
  HRESULT set_FaxDriverType(const std::u16string& ws) override {
    return m_script.Take(Call("set_FaxDriverType", ws));
  }

 private:
  // For the texts the script has no value for: the call is still recorded and can still be made to
  // fail.
  HRESULT Get(std::u16string& ws, const char* name) {
    ws.clear();
    return m_script.Take(Call(name));
  }

  DWORD m_dwType;
  std::u16string m_wsNumber;
  DWORD m_nPages = 0;
};

// Creates scripted jobs; the other kinds of job are refused without being recorded.
class CScriptedJobFactory : public CCounted, public IFaxJobFactory {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT Initialize(IXmlDocumentFactory*, IXmlDocumentCache*, ZuIOStack::IHTTPClient*) override { return S_OK; }
  HRESULT CreateFaxTestJob(IFaxTestJob** ppJob) override { return NotScripted(ppJob); }
  HRESULT CreateFaxUploadJob(IFaxUploadJob** ppJob) override { return NotScripted(ppJob); }
  HRESULT CreateFaxInternalPrintInterface(IFaxInternalPrint** ppPrint, const std::set<DWORD>&) override {
    return NotScripted(ppPrint);
  }

  HRESULT CreateFaxJob(IFaxJob** ppJob, DWORD dwJobType) override {
    if (ppJob == nullptr) return E_POINTER;
    *ppJob = nullptr;
    // Noted as asked, before the script can refuse, so the list includes attempts that produced no
    // job.
    m_script.jobTypes.push_back(dwJobType);
    const HRESULT hr = m_script.Take(Call("CreateFaxJob", {}, dwJobType));
    if (FAILED(hr)) return hr;
    // Every type other than kFaxJobSoap becomes an XML job. The record keeps the requested value,
    // while StartFax later reports the resulting one.
    auto* pJob = new CScriptedJob(m_script, dwJobType == kFaxJobSoap ? kFaxJobSoap : kFaxJobXml);
    // This reference belongs to the caller, who gives it back with Dispose().
    pJob->AddRef();
    *ppJob = pJob;
    return hr;
  }
};

class CScriptedLog : public CCounted, public IFaxLogInfo {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetFaxLogEntry(DWORD, LONGLONG, FaxLogEntry*) override { return E_NOTIMPL; }
  HRESULT GetResultCodeDisplayPatterns(std::vector<std::pair<DWORD, std::u16string>>& table) override {
    table.clear();
    return S_OK;
  }

  HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>& received, std::vector<FaxLogEntry>& sent, DWORD) override {
    // Cleared before the script is asked, so a failed read leaves two empty lists and not those of
    // the previous read.
    received.clear();
    sent.clear();
    const HRESULT hr = m_script.Take(Call("GetFaxLogEntries"));
    if (FAILED(hr)) return hr;
    // Reached only on success, so a failing call does not use up a scripted read. Entries that are
    // neither sent nor received are left out of both lists.
    for (const FaxLogEntry& entry : m_script.NextLogRead()) {
      if (entry.SessionType == kSessionSend) sent.push_back(entry);
      else if (entry.SessionType == kSessionReceive) received.push_back(entry);
    }
    return hr;
  }
};

// The dialing prefix and faxing from the computer as the script says; the rest is never asked.
class CScriptedCapabilities : public CCounted, public IFaxCapabilities {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetCapabilitiesType(DWORD* pType) override { return Out(pType, kFaxCapabilitiesType, "GetCapabilitiesType"); }
  HRESULT GetFaxPrefix(std::u16string& wsPrefix) override {
    // The prefix is cleared first and so is empty after a failure, whereas the flags read through
    // Out() keep their old value.
    wsPrefix.clear();
    const HRESULT hr = m_script.Take(Call("GetFaxPrefix"));
    if (SUCCEEDED(hr)) wsPrefix = m_script.faxPrefix;
    return hr;
  }
  HRESULT HasFaxNumberPrefixFeature(bool* pb) override {
    return Out(pb, m_script.bPrefixFeature, "HasFaxNumberPrefixFeature");
  }
  HRESULT IsFaxNumberPrefixEnabled(bool* pb) override {
    return Out(pb, m_script.bPrefixEnabled, "IsFaxNumberPrefixEnabled");
  }
  HRESULT IsFaxFromComputerEnabled(bool* pb) override {
    return Out(pb, m_script.bFaxFromComputer, "IsFaxFromComputerEnabled");
  }

  // These stubs do not go through Take(), so a call to one leaves no trace in the record and
  // cannot be scripted.
  HRESULT GetCompanyName(std::u16string&) override { return E_NOTIMPL; }
  HRESULT GetPhoneNumber(std::u16string&) override { return E_NOTIMPL; }
  HRESULT GetMinPickupRings(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetMaxPickupRings(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFaxTestResultDisplay(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT HasDetectDialToneFeature(bool*) override { return E_NOTIMPL; }
  HRESULT GetMaxCompanyNameLength(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetMaxFaxNumberLength(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetMaxFaxNumberPrefixLength(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFaxBlockListCapabilities(FaxBlockListCapabilities*) override { return E_NOTIMPL; }
  HRESULT GetBlockedStatusDisplay(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT HasJunkFaxBlockerFeature(bool*) override { return E_NOTIMPL; }
  HRESULT HasDistinctiveRingFeature(bool*) override { return E_NOTIMPL; }
  HRESULT HasAdditionalPhoneLineFeature(bool*) override { return E_NOTIMPL; }
  HRESULT HasSetupCompleteFeature(bool*) override { return E_NOTIMPL; }
  HRESULT HasTALVEXDefaultFeature(bool*) override { return E_NOTIMPL; }
  HRESULT GetDistinctiveRingDisplayPatterns(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT GetActivityLogResultCodeDisplay(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT GetFaxLogCapabilities(FaxLogCapabilities*) override { return E_NOTIMPL; }
  HRESULT HasPCBasedFaxArchiveFeature(bool*) override { return E_NOTIMPL; }
  HRESULT HasLaserFaxArchiveFeature(bool*) override { return E_NOTIMPL; }
  HRESULT GetFaxUploadCapabilities(FaxUploadCapabilities*) override { return E_NOTIMPL; }
  HRESULT GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities*) override { return E_NOTIMPL; }
  HRESULT GetInternalPrintPages(std::set<DWORD>&, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT GetSystemAutoPrintDisplayPatterns(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT HasDefaultTraySupportFeature(bool*) override { return E_NOTIMPL; }
  HRESULT GetDefaultTrayDisplayPatterns(DisplayTable&) override { return E_NOTIMPL; }
  HRESULT GetDefaultTraySupported(std::vector<DWORD>*) override { return E_NOTIMPL; }
  HRESULT IsVedraAddressBookSupported(bool*) override { return E_NOTIMPL; }

 private:
  // A failing call leaves its output as it was, as the device's readers do.
  template <class T>
  HRESULT Out(T* p, T value, const char* pszCall) {
    // A null output is refused before Take(), so it is neither recorded nor uses up a queued
    // answer.
    if (p == nullptr) return E_POINTER;
    const HRESULT hr = m_script.Take(Call(pszCall));
    if (SUCCEEDED(hr)) *p = value;
    return hr;
  }
};

// The device's product settings and identity, as the script says.
class CScriptedProductSettings : public CCounted, public IProductSettings {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetProductSettings(ProductSettingsRecord& record, ZuUtils::IProgress*) override {
    // Filled in whatever the result, so a caller that ignores a failure still sees the scripted
    // values.
    record.bFaxEnabled = m_script.bFaxEnabled;
    record.bControlPanelMostlyRestricted = m_script.bControlPanelRestricted;
    return m_script.Take(Call("GetProductSettings"));
  }
  HRESULT GetProductTime(std::u16string&, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT SetProductTime(std::u16string, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT ProductSupportsTimezone(bool&) override { return E_NOTIMPL; }
};

// Reading the record is scripted as "GetProductInfo" and obtaining this object as
// "GetProductInfoInterface", so a test can fail either step alone. The product settings use the
// same pair of names.
class CScriptedProductInfo : public CCounted, public IProductInfo {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress*) override {
    record.wsMakeAndModel = m_script.makeAndModel;
    record.wsSerialNumber = m_script.serialNumber;
    record.bPasswordSet = m_script.bPasswordSet;
    return m_script.Take(Call("GetProductInfo"));
  }
  HRESULT SetTimeStamp(const SYSTEMTIME&, bool, int16_t, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT GetFirmwareDownloadId(std::vector<uint8_t>&, ZuUtils::IProgress*) override { return E_NOTIMPL; }
};

// Hands out a new object of its kind, or the script's failure (with no object).
template <class T, class I>
HRESULT HandOutScripted(CFaxServiceScript& script, const char* pszCall, I** pp) {
  if (pp == nullptr) return E_POINTER;
  *pp = nullptr;
  const HRESULT hr = script.Take(Call(pszCall));
  if (FAILED(hr)) return hr;
  T* pObject = new T(script);
  pObject->AddRef();
  *pp = pObject;
  // Any scripted success comes back as S_OK, while GetJobFactory and GetFaxLogInfo pass on the
  // exact code, such as S_FALSE.
  return S_OK;
}

// Each getter with a scripted object creates a new one, so two calls never share an instance; what
// they have in common lives in the script.
class CScriptedService : public CCounted, public IFaxService {
 public:
  using CCounted::CCounted;
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetHTTPClient(ZuIOStack::IHTTPClient** ppClient) override { return NotScripted(ppClient); }
  HRESULT GetFunctionTypes(std::vector<DWORD>& types) override {
    types = {2, 8, 7, 1};
    return S_OK;
  }
  HRESULT PurgeXmlFileCache() override { return S_OK; }
  HRESULT GetCapabilities(IFaxCapabilities** pp) override {
    return HandOutScripted<CScriptedCapabilities>(m_script, "GetCapabilities", pp);
  }
  HRESULT GetFaxSetupWizardInfo(IFaxSetupWizardInfo** pp) override { return NotScripted(pp); }
  HRESULT GetFaxBlockListInfo(IFaxBlockListInfo** pp) override { return NotScripted(pp); }
  HRESULT GetFaxUploadInfo(IFaxUploadInfo** pp) override { return NotScripted(pp); }
  HRESULT GetFaxCallerIdInfo(IFaxCallerIdInfo** pp) override { return NotScripted(pp); }
  HRESULT GetFaxPhoneBookInfo(IFaxPhoneBookInfo** pp) override { return NotScripted(pp); }
  HRESULT GetProductInfo(IProductInfo** pp) override {
    return HandOutScripted<CScriptedProductInfo>(m_script, "GetProductInfoInterface", pp);
  }
  HRESULT GetProductSettings(IProductSettings** pp) override {
    return HandOutScripted<CScriptedProductSettings>(m_script, "GetProductSettingsInterface", pp);
  }
  HRESULT GetFaxForwardingInfo(IFaxForwardingInfo** pp) override { return NotScripted(pp); }
  HRESULT GetProductStatusInfo(IProductStatusInfo** pp) override { return NotScripted(pp); }
  HRESULT GetFaxTestInfo(IFaxTestInfo** pp) override { return NotScripted(pp); }
  HRESULT SetEWSCredentials(std::u16string, std::u16string) override { return S_OK; }
  HRESULT GetVEDRAAddressBookInfo(IVedraAddressBookInfo** pp) override { return NotScripted(pp); }
  HRESULT GetVEDRAAddressBookCapabilities(IVedraAddressBookCapabilities** pp) override { return NotScripted(pp); }

  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, ZuUtils::IProgress*, std::vector<DWORD>) override {
    // Kept without taking a reference, and kept even if the script then makes Initialize fail.
    m_pDevice = pDevice;
    return m_script.Take(Call("Initialize"));
  }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD dwTimeoutMs) override {
    // The time-out is recorded as the number, so a test can check what the print path asked for.
    return m_script.Take(Call("OpenSession", {}, dwTimeoutMs));
  }
  HRESULT CloseSession() override { return m_script.Take(Call("CloseSession")); }
  HRESULT GetDevice(ZuDeviceManager::IDevice** ppDevice) override {
    if (ppDevice == nullptr) return E_POINTER;
    *ppDevice = m_pDevice;
    // Fails until Initialize has supplied a device. The pointer is passed on without an added
    // reference.
    return m_pDevice != nullptr ? S_OK : E_FAIL;
  }
  HRESULT GetFriendlyName(std::u16string& wsName) override {
    wsName = u"Scripted fax device";
    return S_OK;
  }
  HRESULT GetJobFactory(IFaxJobFactory** ppFactory, DWORD) override {
    if (ppFactory == nullptr) return E_POINTER;
    *ppFactory = nullptr;
    const HRESULT hr = m_script.Take(Call("GetJobFactory"));
    if (FAILED(hr)) return hr;
    auto* pFactory = new CScriptedJobFactory(m_script);
    pFactory->AddRef();
    *ppFactory = pFactory;
    return hr;
  }
  HRESULT GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD) override {
    if (ppLog == nullptr) return E_POINTER;
    *ppLog = nullptr;
    const HRESULT hr = m_script.Take(Call("GetFaxLogInfo"));
    if (FAILED(hr)) return hr;
    auto* pLog = new CScriptedLog(m_script);
    pLog->AddRef();
    *ppLog = pLog;
    return hr;
  }

 private:
  ZuDeviceManager::IDevice* m_pDevice = nullptr;
};

// The script of the install that lives now; the registry keeps the factory beyond it.
std::atomic<CFaxServiceScript*> g_pActiveScript{nullptr};

// Looks the script up at each CreateInstance and holds none itself, because one factory can be
// asked again after its install has ended.
class CScriptedServiceFactory : public IDisposableImpl, public IServiceFactory {
 public:
  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT CreateInstance(IServiceModelBase** ppService) override {
    if (ppService == nullptr) return E_POINTER;
    *ppService = nullptr;
    // Read once into a local, so that the null check and the uses below see the same pointer.
    CFaxServiceScript* pScript = g_pActiveScript;
    // With no install alive the outcome is the error for a missing factory, though this one is
    // still registered.
    if (pScript == nullptr) return ZU_E_SERVICE_NO_FACTORY;
    const HRESULT hr = pScript->Take(Call("CreateInstance"));
    if (FAILED(hr)) return hr;
    auto* pService = new CScriptedService(*pScript);
    pService->AddRef();
    // Counts successful openings and is not lowered on release, unlike liveObjects.
    ++pScript->openedServices;
    *ppService = pService;
    return hr;
  }
};

// A device that is installed, online and has every function asked for, so none of these checks
// stops the print path. It offers no Bluetooth, network or USB interface.
class CScriptedDevice : public ZuDeviceManager::IDevice {
 public:
  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  bool HasFunction(DWORD) override { return true; }
  bool HasAnyFunction(const std::vector<DWORD>&) override { return true; }
  bool NeedsUpdate() override { return false; }
  bool NeedsDriver() override { return false; }
  const std::u16string& GetModelName() override { return m_wsModel; }
  const std::u16string& GetSerialNumber() override { return m_wsSerial; }
  const std::u16string& GetContainerID() override { return m_wsContainer; }
  DWORD GetConnectionType() override { return m_dwConnection; }
  HRESULT GetBluetoothDevice(ZuDeviceManager::IBluetoothDevice**) override { return E_NOINTERFACE; }
  HRESULT GetNetworkDevice(ZuDeviceManager::INetworkDevice**) override { return E_NOINTERFACE; }
  HRESULT GetUSBDevice(ZuDeviceManager::IUSBDevice**) override { return E_NOINTERFACE; }
  HRESULT GetFunction(DWORD, ZuDeviceManager::IDeviceFunction**) override { return E_NOTIMPL; }
  HRESULT Refresh(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Install(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Uninstall(ZuUtils::IProgress*, bool) override { return S_OK; }
  bool GetSecure() override { return m_bSecure; }
  void SetSecure(bool bSecure) override { m_bSecure = bSecure; }
  bool IsWSDDevice() override { return false; }

  std::u16string m_wsModel = u"Scripted";
  std::u16string m_wsSerial = u"SCRIPTED0001";
  std::u16string m_wsContainer;
  // Overwritten by Access::OpenDevice with the connection type the caller asked for.
  DWORD m_dwConnection = 2;
  bool m_bSecure = false;
};

}  // namespace

// Takes the place of the real device access. It owns the single device that each OpenDevice
// returns, so a later opening with another connection type also changes what earlier holders read.
class CScriptedFaxServiceInstall::Access : public IDeviceAccess {
 public:
  explicit Access(CFaxServiceScript& script) : m_script(script) {}
  HRESULT OpenDevice(const std::u16string& wsDeviceID, DWORD dwConnectionType, ZuDeviceManager::IDevice** ppDevice,
                     ZuUtils::IProgress*, bool) override {
    *ppDevice = nullptr;
    const HRESULT hr = m_script.Take(Call("OpenDevice", wsDeviceID, dwConnectionType));
    // Stricter than the FAILED checks elsewhere: a success code other than S_OK, such as S_FALSE,
    // also returns without a device.
    if (hr != S_OK) return hr;
    m_device.m_dwConnection = dwConnectionType;
    *ppDevice = &m_device;
    return S_OK;
  }
  // Recorded only: the scripted result has nowhere to go, and the device stays alive as a member.
  void CloseDevice(ZuDeviceManager::IDevice*) override { m_script.Take(Call("CloseDevice")); }

 private:
  CFaxServiceScript& m_script;
  CScriptedDevice m_device;
};

// Remembers the device access in force before replacing it, so the destructor can put it back.
CScriptedFaxServiceInstall::CScriptedFaxServiceInstall(CFaxServiceScript& script)
    : m_pAccess(std::make_unique<Access>(script)), m_pPrevious(GetDeviceAccess()) {
  // Set before the factory is registered, so a service requested from then on finds its script.
  g_pActiveScript = &script;
  auto* pFactory = new CScriptedServiceFactory();
  // The local reference keeps the factory alive during registration; once it is given back below,
  // the registry's hold is what remains.
  pFactory->AddRef();
  CServiceRegistry::Instance().RegisterServiceFactory(kServiceTypeFax, pFactory);
  pFactory->Dispose();
  SetDeviceAccess(m_pAccess.get());
}

// The old access returns first, while the replacement still exists, since m_pAccess is destroyed
// after this body. The active script is cleared and not restored, so installs must not be nested.
CScriptedFaxServiceInstall::~CScriptedFaxServiceInstall() {
  SetDeviceAccess(m_pPrevious);
  g_pActiveScript = nullptr;
}

}  // namespace ZuDeviceModel::testing
