// The MAPI stand-in. $ZU_ROOT/mapi/store.json, read at each MAPILogonEx:
//
//   {
//     "initialize": "0x0",            what MAPIInitialize answers (default 0)
//     "logon": "0x80040113",          what MAPILogonEx answers (default 0: a session)
//     "failures": {"OpenAddressBook": "0x80004005"},   a call that fails, by name, whatever the object
//     "choice": ["jd", "team", ""],   the address dialog's choice, in order; "" is an entry without PR_ENTRYID
//     "cancel": true,                 the user cancels the address dialog (MAPI_E_USER_CANCEL)
//     "objects": [
//       {"id": "jd", "type": 6, "props": {"0x3001001F": "J. Doe", "0x39FE001E": "jd@example.com",
//                                         "0x3A56101F": ["smtp:a@x", "SMTP:b@x"], "0x3A25001F": {"error":
//                                         "0x8004010F"}}},
//       {"id": "team", "type": 8, "members": ["jd", "other"], "fail": {"QueryRows": "0x80004005"}}
//     ]
//   }
//
// Property keys are tags in hexadecimal; a string of an 8-bit tag is taken as Latin-1 ("\u00e9" is the byte
// 0xE9). PR_ENTRYID and PR_OBJECT_TYPE come from the object's id and type. A member id that names no object
// gives an entry that cannot be opened.
#include "platform/mapi/Mapi.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/com/Guid.h"
#include "platform/mapi/MapiStubs.h"
#include "platform/base/Json.h"

namespace {

using zu::JsonValue;

// One property in parsed form. The type half of tag decides which field holds the value: wide for
// PT_UNICODE, narrow for PT_STRING8 and PT_BINARY, list for PT_MV_UNICODE, number for the rest.
// When bError is set, only err counts and the value fields are ignored.
struct Prop {
  ULONG tag = 0;
  bool bError = false;
  SCODE err = 0;
  LONG number = 0;
  std::u16string wide;
  std::string narrow;
  std::vector<std::u16string> list;
};

// An entry of the store. The members are plain ids that are looked up only when rows are built, so
// they may name objects defined later in the file or none at all.
struct Object {
  std::string id;
  // Kept when the JSON gives no type. OpenEntry creates a DistList for MAPI_DISTLIST and a Person
  // for every other value.
  ULONG type = MAPI_MAILUSER;
  std::vector<Prop> props;
  std::vector<std::string> members;
  std::map<std::string, HRESULT> failures;
};

// A snapshot of store.json, constant once loaded. A session hands its snapshot on to the address
// book, entries and tables opened through it, so a later edit of the file shows only after a new
// logon.
struct Store {
  HRESULT hrInitialize = 0;
  HRESULT hrLogon = 0;
  std::map<std::string, HRESULT> failures;
  std::vector<std::string> choice;
  bool bCancel = false;
  // Entries and tables keep plain references to these objects. That holds because map nodes do not
  // move and nothing changes the map after loading.
  std::map<std::string, Object> objects;
};

// Process-wide state. The lock guards the initialization count and the set of blocks.
struct State {
  std::mutex lock;
  int nInitialized = 0;
  std::shared_ptr<const Store> store;
  // The blocks handed out by Allocate and not yet freed. MAPIFreeBuffer accepts only pointers
  // found here, and MAPIUninitialize logs how many remain.
  std::set<void*> blocks;
};

// The state is never destroyed, so a call made while static objects are being torn down still
// finds a live mutex and set.
State& Global() {
  static State* pState = new State;
  return *pState;
}

// Counts live COM objects through the constructor and destructor of Unknown; MAPIUninitialize logs
// it as unreleasedObjects.
std::atomic<long> g_nObjects{0};

std::string Hex(ULONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fall
  // into the branch for control characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// One line of the log: the call, its fields (already JSON) and its result.
void Log(const std::string& call, const std::string& fields, HRESULT hr) {
  std::string line = "{\"call\":" + JsonText(call);
  if (!fields.empty()) line += "," + fields;
  line += ",\"result\":\"" + Hex(static_cast<ULONG>(hr)) + "\"}\n";
  const std::string dir = zu::RootDir() + "/mapi";
  std::error_code ec;
  // The error_code overload does not throw on a file system error; an existing directory is no
  // error either.
  std::filesystem::create_directories(dir, ec);
  // The stream is a temporary, opened for appending and closed at the end of the statement, so the
  // record is written out before the call returns to its caller.
  std::ofstream(dir + "/log.jsonl", std::ios::app) << line;
}

// Reads a 32-bit code from a JSON number or string and leaves hr alone on failure. Base 0 lets the
// prefix choose the radix: "0x10" is 16, "10" is 10 and "010" is 8. A number passes through long
// long, so 2147746063 becomes the negative HRESULT 0x8004010F.
bool ParseCode(const JsonValue& value, HRESULT& hr) {
  if (value.kind == JsonValue::Kind::Number) {
    hr = static_cast<HRESULT>(static_cast<LONG>(static_cast<long long>(value.number)));
    return true;
  }
  if (value.kind != JsonValue::Kind::String) return false;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(value.text.c_str(), &end, 0);
  // Refuses a string without digits, with trailing characters or beyond 32 bits. "-1" is refused
  // too, because strtoull wraps it to a huge value.
  if (end == value.text.c_str() || *end != 0 || n > 0xFFFFFFFFull) return false;
  hr = static_cast<HRESULT>(static_cast<ULONG>(n));
  return true;
}

// Gives one byte for each UTF-16 unit. Units above 0xFF become '?', so the euro sign gives one '?'
// and a surrogate pair gives two.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (char16_t c : zu::ToUtf16(utf8)) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

// A missing section is valid and means no failures. Names are not checked against the calls that
// exist, so a misspelled one simply never matches in Scripted.
bool ParseFailures(const JsonValue* pValue, std::map<std::string, HRESULT>& failures, std::string& error) {
  if (!pValue) return true;
  for (const auto& [name, value] : pValue->members) {
    HRESULT hr = 0;
    if (!ParseCode(value, hr)) {
      error = "bad code for " + name;
      return false;
    }
    failures[name] = hr;
  }
  return true;
}

bool ParseProp(const std::string& key, const JsonValue& value, Prop& prop, std::string& error) {
  HRESULT tag = 0;
  // The key is wrapped as a JSON string so that ParseCode applies the same number rules to tags as
  // to codes.
  JsonValue keyValue;
  keyValue.kind = JsonValue::Kind::String;
  keyValue.text = key;
  if (!ParseCode(keyValue, tag)) {
    error = "bad tag " + key;
    return false;
  }
  prop.tag = static_cast<ULONG>(tag);
  // Tested before the type switch, so an error can be scripted even for a property type whose
  // values the switch does not support.
  if (const JsonValue* pError = value.Find("error")) {
    prop.bError = true;
    if (!ParseCode(*pError, prop.err)) {
      error = "bad error of " + key;
      return false;
    }
    return true;
  }
  switch (PROP_TYPE(prop.tag)) {
    case PT_UNICODE:
      prop.wide = zu::ToUtf16(value.text);
      // The comma expression stores the message and yields false, so a value of the wrong kind
      // fails in the same statement.
      return value.kind == JsonValue::Kind::String || (error = "text expected for " + key, false);
    case PT_STRING8:
      prop.narrow = Latin1(value.text);
      return value.kind == JsonValue::Kind::String || (error = "text expected for " + key, false);
    case PT_MV_UNICODE:
      if (value.kind != JsonValue::Kind::Array) {
        error = "list expected for " + key;
        return false;
      }
      for (const JsonValue& item : value.items) prop.list.push_back(zu::ToUtf16(item.text));
      return true;
    case PT_LONG:
      prop.number = static_cast<LONG>(value.number);
      return true;
    default:
      error = "unsupported property type of " + key;
      return false;
  }
}

// A missing file gives a default store, in which calls succeed and no objects exist. Null means
// that the file is there but unusable, with the reason in error; MAPIInitialize then answers
// MAPI_E_CALL_FAILED and MAPILogonEx MAPI_E_LOGON_FAILED.
std::shared_ptr<const Store> LoadStore(std::string& error) {
  auto store = std::make_shared<Store>();
  std::ifstream in(zu::RootDir() + "/mapi/store.json");
  if (!in) return store;
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<JsonValue> root = zu::ParseJson(text.str(), &error);
  if (!root || root->kind != JsonValue::Kind::Object) {
    // Valid JSON that is not an object leaves no parser message, so one is supplied here; a
    // message from the parser is kept.
    if (error.empty()) error = "the store is not an object";
    return nullptr;
  }
  if (const JsonValue* p = root->Find("initialize"); p && !ParseCode(*p, store->hrInitialize))
    error = "bad initialize";
  if (const JsonValue* p = root->Find("logon"); p && !ParseCode(*p, store->hrLogon)) error = "bad logon";
  if (const JsonValue* p = root->Find("cancel")) store->bCancel = p->boolean;
  if (const JsonValue* p = root->Find("choice"))
    for (const JsonValue& item : p->items) store->choice.push_back(item.text);
  if (!ParseFailures(root->Find("failures"), store->failures, error)) return nullptr;
  if (const JsonValue* p = root->Find("objects")) {
    for (const JsonValue& item : p->items) {
      Object object;
      if (const JsonValue* pId = item.Find("id")) object.id = pId->text;
      // The id is the map key and the basis of the entry id. Refusing an empty one also lets
      // OpenEntry use the empty id for "not one of our entry ids" without ever finding an object.
      if (object.id.empty()) {
        error = "an object without id";
        return nullptr;
      }
      if (const JsonValue* pType = item.Find("type")) object.type = static_cast<ULONG>(pType->number);
      if (const JsonValue* pProps = item.Find("props"))
        for (const auto& [key, value] : pProps->members) {
          Prop prop;
          if (!ParseProp(key, value, prop, error)) return nullptr;
          object.props.push_back(prop);
        }
      if (const JsonValue* pMembers = item.Find("members"))
        for (const JsonValue& member : pMembers->items) object.members.push_back(member.text);
      if (!ParseFailures(item.Find("fail"), object.failures, error)) return nullptr;
      // A later object with the same id replaces the earlier one as a whole; their properties and
      // members are not merged.
      store->objects[object.id] = object;
    }
  }
  // A bad "initialize" or "logon" code only sets error and lets loading go on; this is where it
  // makes the load fail.
  if (!error.empty()) return nullptr;
  return store;
}

// Returns zeroed memory and records it so that MAPIFreeBuffer will accept it. A size of 0 becomes
// 1, so null means only that memory ran out.
void* Allocate(size_t cb) {
  void* p = std::calloc(1, cb ? cb : 1);
  if (!p) return nullptr;
  State& state = Global();
  std::lock_guard<std::mutex> guard(state.lock);
  state.blocks.insert(p);
  return p;
}

// A failure the store scripts for the call, on the object or on every object.
bool Scripted(const Store& store, const Object* pObject, const std::string& call, HRESULT& hr) {
  // The object's own entry wins over the store-wide one. If "jd" and the store both script
  // GetProps, jd's code is returned. Callers skip their real work whenever this returns true, so
  // output parameters stay untouched even if the scripted code is a success.
  if (pObject) {
    const auto it = pObject->failures.find(call);
    if (it != pObject->failures.end()) {
      hr = it->second;
      return true;
    }
  }
  const auto it = store.failures.find(call);
  if (it == store.failures.end()) return false;
  hr = it->second;
  return true;
}

// The id behind a three-byte prefix: "jd" gives the five bytes "ZU:jd". OpenEntry strips the same
// prefix, so the two must change together.
std::string EntryBytes(const std::string& id) {
  return "ZU:" + id;
}

// Property values in one block: the array first, then the texts and bytes they point to.
class BlockBuilder {
 public:
  void Add(const Prop& prop) { m_Props.push_back(prop); }
  void AddEntryID(const std::string& id) {
    Prop prop;
    prop.tag = PR_ENTRYID;
    // PR_ENTRYID is a binary property, and binary values travel in the narrow field.
    prop.narrow = EntryBytes(id);
    m_Props.push_back(prop);
  }
  void AddLong(ULONG tag, LONG value) {
    Prop prop;
    prop.tag = tag;
    prop.number = value;
    m_Props.push_back(prop);
  }
  void AddError(ULONG tag, SCODE err) {
    Prop prop;
    // Keeps the property id and replaces the type, so 0x3001001F becomes 0x3001000A. The caller
    // can still tell which property failed.
    prop.tag = CHANGE_PROP_TYPE(tag, PT_ERROR);
    prop.bError = true;
    prop.err = err;
    m_Props.push_back(prop);
  }
  ULONG Count() const { return static_cast<ULONG>(m_Props.size()); }

  // Works in two passes: it adds up the sizes, then fills the block while stepping by the same
  // Payload values. All pointers lead into the one block, so a single MAPIFreeBuffer releases
  // everything. With no properties the result is still a non-null block.
  LPSPropValue Build() {
    size_t cb = m_Props.size() * sizeof(SPropValue);
    for (const Prop& prop : m_Props) cb += Payload(prop);
    auto* pBlock = static_cast<BYTE*>(Allocate(cb));
    if (!pBlock) return nullptr;
    auto* pValues = reinterpret_cast<SPropValue*>(pBlock);
    BYTE* pNext = pBlock + m_Props.size() * sizeof(SPropValue);
    for (size_t i = 0; i < m_Props.size(); ++i) {
      const Prop& prop = m_Props[i];
      SPropValue& v = pValues[i];
      v.ulPropTag = prop.tag;
      if (prop.bError) {
        v.Value.err = prop.err;
        // An error has no payload, and Payload returns 0 for it, so pNext stays where it is.
        continue;
      }
      switch (PROP_TYPE(prop.tag)) {
        case PT_UNICODE:
          v.Value.lpszW = reinterpret_cast<LPWSTR>(pNext);
          std::memcpy(pNext, prop.wide.c_str(), (prop.wide.size() + 1) * sizeof(WCHAR));
          break;
        case PT_STRING8:
          v.Value.lpszA = reinterpret_cast<LPSTR>(pNext);
          std::memcpy(pNext, prop.narrow.c_str(), prop.narrow.size() + 1);
          break;
        case PT_BINARY:
          // The length leaves out a terminator, because entry ids are counted bytes; Payload
          // reserves none for them either.
          v.Value.bin.cb = static_cast<ULONG>(prop.narrow.size());
          v.Value.bin.lpb = pNext;
          std::memcpy(pNext, prop.narrow.data(), prop.narrow.size());
          break;
        // The pointer array comes first, then each text on an 8-byte boundary. With 8-byte
        // pointers, "ab" and "c" take 16 bytes of pointers, then 6 bytes rounded to 8 and 4
        // rounded to 8, 32 in all.
        case PT_MV_UNICODE: {
          v.Value.MVszW.cValues = static_cast<ULONG>(prop.list.size());
          auto** ppTexts = reinterpret_cast<LPWSTR*>(pNext);
          v.Value.MVszW.lppszW = ppTexts;
          BYTE* pText = pNext + prop.list.size() * sizeof(LPWSTR);
          for (size_t k = 0; k < prop.list.size(); ++k) {
            ppTexts[k] = reinterpret_cast<LPWSTR>(pText);
            std::memcpy(pText, prop.list[k].c_str(), (prop.list[k].size() + 1) * sizeof(WCHAR));
            pText += Aligned((prop.list[k].size() + 1) * sizeof(WCHAR));
          }
          break;
        }
        default:
          v.Value.l = prop.number;
      }
      // Must advance by exactly what the sizing pass counted, otherwise later values would overlap
      // or run past the block.
      pNext += Payload(prop);
    }
    return pValues;
  }

 private:
  // Rounds up to a multiple of 8: 0 stays 0, 6 becomes 8 and 9 becomes 16. This keeps the pointer
  // array of a multi-valued property aligned whatever text precedes it.
  static size_t Aligned(size_t cb) { return (cb + 7) & ~size_t{7}; }
  // The bytes a value needs beyond its SPropValue. Each case must agree with what Build writes for
  // that type, including the terminators.
  static size_t Payload(const Prop& prop) {
    if (prop.bError) return 0;
    switch (PROP_TYPE(prop.tag)) {
      case PT_UNICODE:
        return Aligned((prop.wide.size() + 1) * sizeof(WCHAR));
      case PT_STRING8:
        return Aligned(prop.narrow.size() + 1);
      case PT_BINARY:
        return Aligned(prop.narrow.size());
      case PT_MV_UNICODE: {
        size_t cb = prop.list.size() * sizeof(LPWSTR);
        for (const auto& text : prop.list) cb += Aligned((text.size() + 1) * sizeof(WCHAR));
        return cb;
      }
      default:
        return 0;
    }
  }
  std::vector<Prop> m_Props;
};

// The values a row or an address entry carries for an object.
LPSPropValue EntryValues(const Store& store, const std::string& id, ULONG& cValues) {
  BlockBuilder builder;
  const auto it = store.objects.find(id);
  // An empty id gives no properties at all. An id that names no object gives just its entry id. A
  // known object gives the entry id, its PR_DISPLAY_NAME_W if it has one, and its type.
  if (!id.empty()) builder.AddEntryID(id);
  if (it != store.objects.end()) {
    for (const Prop& prop : it->second.props)
      if (prop.tag == PR_DISPLAY_NAME_W) builder.Add(prop);
    builder.AddLong(PR_OBJECT_TYPE, static_cast<LONG>(it->second.type));
  }
  cValues = builder.Count();
  return builder.Build();
}

// The COM basics shared by the objects here. The count starts at 1, and that first reference
// belongs to whoever receives the new object.
template <class Interface>
class Unknown : public Interface {
 public:
  Unknown() { ++g_nObjects; }
  virtual ~Unknown() { --g_nObjects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, LPVOID* pp) override {
    if (pp) *pp = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 private:
  std::atomic<ULONG> m_nRefs{1};
};

// A forward-only cursor over the members of one list; each QueryRows continues where the last one
// stopped.
class Table : public Unknown<zu::mapi::TableStubs<IMAPITable>> {
 public:
  Table(std::shared_ptr<const Store> store, const Object& list) : m_store(std::move(store)), m_list(list) {}
  // Reports the rows still ahead of the cursor: with 5 members and 2 already read, the answer is
  // 3.
  HRESULT STDMETHODCALLTYPE GetRowCount(ULONG ulFlags, ULONG* pCount) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, &m_list, "GetRowCount", hr)) {
      if (!pCount)
        hr = MAPI_E_INVALID_PARAMETER;
      else
        *pCount = static_cast<ULONG>(m_list.members.size()) - m_nPosition;
    }
    Log("GetRowCount", "\"object\":" + JsonText(m_list.id) + ",\"flags\":\"" + Hex(ulFlags) + "\"", hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* ppRows) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, &m_list, "QueryRows", hr)) hr = Rows(lRowCount, ppRows);
    Log("QueryRows",
        "\"object\":" + JsonText(m_list.id) + ",\"rows\":" + std::to_string(lRowCount) + ",\"flags\":\"" +
            Hex(ulFlags) + "\"",
        hr);
    return hr;
  }

 private:
  // Returns at most the rows that are left. With 3 members and the cursor at 2, asking for 10
  // gives 1 row; the next call gives S_OK with 0 rows, which marks the end. Negative counts, which
  // would read backwards, are refused.
  HRESULT Rows(LONG lRowCount, LPSRowSet* ppRows) {
    if (!ppRows || lRowCount < 0) return MAPI_E_INVALID_PARAMETER;
    const ULONG nLeft = static_cast<ULONG>(m_list.members.size()) - m_nPosition;
    const ULONG n = static_cast<ULONG>(lRowCount) < nLeft ? static_cast<ULONG>(lRowCount) : nLeft;
    // Each row's properties are a separate block from EntryValues, so the caller has to free them
    // row by row as well as the set itself.
    auto* pSet = static_cast<SRowSet*>(Allocate(sizeof(SRowSet) + n * sizeof(SRow)));
    if (!pSet) return MAPI_E_NOT_ENOUGH_MEMORY;
    pSet->cRows = n;
    for (ULONG i = 0; i < n; ++i) {
      pSet->aRow[i].lpProps = EntryValues(*m_store, m_list.members[m_nPosition + i], pSet->aRow[i].cValues);
      // EntryValues sets the count before it allocates. Resetting it keeps a row without values
      // from claiming some.
      if (!pSet->aRow[i].lpProps) pSet->aRow[i].cValues = 0;
    }
    // Moved only once the rows are filled, so a call that could not allocate the set leaves the
    // cursor in place and can be repeated.
    m_nPosition += n;
    *ppRows = pSet;
    return S_OK;
  }

  std::shared_ptr<const Store> m_store;
  // Refers into the store that m_store keeps alive, so the table stays usable after its list,
  // address book and session are released.
  const Object& m_list;
  ULONG m_nPosition = 0;
};

// What persons and distribution lists share: their properties.
template <class Base>
class EntryBase : public Unknown<Base> {
 public:
  EntryBase(std::shared_ptr<const Store> store, const Object& object) : m_store(std::move(store)), m_object(object) {}
  HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray pTags, ULONG ulFlags, ULONG* pcValues,
                                     LPSPropValue* ppValues) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, &m_object, "GetProps", hr)) hr = Props(pTags, pcValues, ppValues);
    std::string tags;
    // A null tag array is logged as an empty list, since this line also runs when the call is
    // about to fail because of it.
    for (ULONG i = 0; pTags && i < pTags->cValues; ++i) tags += (i ? ",\"" : "\"") + Hex(pTags->aulPropTag[i]) + "\"";
    Log("GetProps",
        "\"object\":" + JsonText(m_object.id) + ",\"flags\":\"" + Hex(ulFlags) + "\",\"tags\":[" + tags + "]", hr);
    return hr;
  }

 protected:
  // Answers one value per requested tag, in the order asked. A property that is missing or
  // scripted as an error takes its place as a PT_ERROR value, and the call returns
  // MAPI_W_ERRORS_RETURNED, which still passes SUCCEEDED.
  HRESULT Props(LPSPropTagArray pTags, ULONG* pcValues, LPSPropValue* ppValues) {
    if (!pTags || !pcValues || !ppValues) return MAPI_E_INVALID_PARAMETER;
    BlockBuilder builder;
    bool bMissing = false;
    for (ULONG i = 0; i < pTags->cValues; ++i) {
      const ULONG tag = pTags->aulPropTag[i];
      // The entry id and, below, the object type come from the object itself, so entries for these
      // tags under "props" are not looked at.
      if (tag == PR_ENTRYID) {
        builder.AddEntryID(m_object.id);
        continue;
      }
      if (tag == PR_OBJECT_TYPE) {
        builder.AddLong(tag, static_cast<LONG>(m_object.type));
        continue;
      }
      const Prop* pFound = nullptr;
      // A value matches only its exact tag, while an error matches any type of the same property
      // id. An error stored for 0x3A25001F therefore also answers 0x3A25001E, but a text stored
      // for 0x3001001F does not. If several match, the last one counts.
      for (const Prop& prop : m_object.props)
        if (PROP_ID(prop.tag) == PROP_ID(tag) && (prop.tag == tag || prop.bError)) pFound = &prop;
      if (pFound == nullptr || pFound->bError) {
        builder.AddError(tag, pFound ? pFound->err : MAPI_E_NOT_FOUND);
        bMissing = true;
      } else {
        builder.Add(*pFound);
      }
    }
    *pcValues = builder.Count();
    *ppValues = builder.Build();
    if (!*ppValues) return MAPI_E_NOT_ENOUGH_MEMORY;
    return bMissing ? MAPI_W_ERRORS_RETURNED : S_OK;
  }

  std::shared_ptr<const Store> m_store;
  const Object& m_object;
};

class Person : public EntryBase<zu::mapi::PropStubs<IMailUser>> {
 public:
  using EntryBase::EntryBase;
};

class DistList : public EntryBase<zu::mapi::ContainerStubs<IDistList>> {
 public:
  using EntryBase::EntryBase;
  // The table starts with the one reference that passes to the caller, and shares the store and
  // the list object with this entry.
  HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG ulFlags, LPMAPITABLE* ppTable) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, &m_object, "GetContentsTable", hr)) {
      if (!ppTable)
        hr = MAPI_E_INVALID_PARAMETER;
      else if (m_object.type != MAPI_DISTLIST)
        hr = MAPI_E_NO_SUPPORT;
      else
        *ppTable = new Table(m_store, m_object);
    }
    Log("GetContentsTable", "\"object\":" + JsonText(m_object.id) + ",\"flags\":\"" + Hex(ulFlags) + "\"", hr);
    return hr;
  }
};

class AddrBook : public Unknown<zu::mapi::AddrBookStubs<IAddrBook>> {
 public:
  explicit AddrBook(std::shared_ptr<const Store> store) : m_store(std::move(store)) {}
  HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID pEntryID, LPCIID, ULONG ulFlags, ULONG* pulObjType,
                                      LPUNKNOWN* ppUnk) override {
    HRESULT hr = S_OK;
    // Built from the length, because an entry id has no terminator.
    std::string bytes = pEntryID && cbEntryID ? std::string(reinterpret_cast<const char*>(pEntryID), cbEntryID) : "";
    // Bytes without the prefix give an empty id. No stored object has one, so the lookup fails and
    // the answer is MAPI_E_UNKNOWN_ENTRYID.
    const std::string id = bytes.rfind("ZU:", 0) == 0 ? bytes.substr(3) : std::string();
    const auto it = m_store->objects.find(id);
    const Object* pObject = it == m_store->objects.end() ? nullptr : &it->second;
    // With no object found, only the store-wide failures apply, so a scripted OpenEntry also
    // covers ids that name nothing.
    if (!Scripted(*m_store, pObject, "OpenEntry", hr)) {
      if (!ppUnk || !pulObjType)
        hr = MAPI_E_INVALID_PARAMETER;
      else if (!pObject)
        hr = MAPI_E_UNKNOWN_ENTRYID;
      else {
        *pulObjType = pObject->type;
        *ppUnk = pObject->type == MAPI_DISTLIST ? static_cast<IUnknown*>(new DistList(m_store, *pObject))
                                                : static_cast<IUnknown*>(new Person(m_store, *pObject));
      }
    }
    Log("OpenEntry", "\"object\":" + JsonText(id) + ",\"flags\":\"" + Hex(ulFlags) + "\"", hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Address(ULONG_PTR* pulUIParam, LPADRPARM pParm, LPADRLIST* ppList) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, nullptr, "Address", hr)) {
      if (!pParm || !ppList)
        hr = MAPI_E_INVALID_PARAMETER;
      else if (m_store->bCancel)
        hr = MAPI_E_USER_CANCEL;
      else
        hr = Choose(ppList);
    }
    // The fields are gathered after the result is known and check each pointer, so a call refused
    // for a null argument is logged as well.
    std::string fields = "\"window\":\"" + Hex(static_cast<ULONG>(pulUIParam ? *pulUIParam : 0)) + "\"";
    if (pParm) {
      const std::string caption = pParm->lpszCaption ? pParm->lpszCaption : "";
      fields += ",\"flags\":\"" + Hex(pParm->ulFlags) + "\",\"destFields\":" + std::to_string(pParm->cDestFields) +
                ",\"captionBytes\":" + std::to_string(caption.size()) + ",\"caption\":" + JsonText(caption);
    }
    Log("Address", fields, hr);
    return hr;
  }

 private:
  // An empty choice is a success with a null list, unlike a cancelled dialog, which is an error.
  // For the choice "jd", "team", "" the list has three entries, and the last has a count of 0.
  HRESULT Choose(LPADRLIST* ppList) {
    const ULONG n = static_cast<ULONG>(m_store->choice.size());
    *ppList = nullptr;
    if (n == 0) return S_OK;
    auto* pList = static_cast<ADRLIST*>(Allocate(sizeof(ADRLIST) + n * sizeof(ADRENTRY)));
    if (!pList) return MAPI_E_NOT_ENOUGH_MEMORY;
    pList->cEntries = n;
    for (ULONG i = 0; i < n; ++i)
      pList->aEntries[i].rgPropVals = EntryValues(*m_store, m_store->choice[i], pList->aEntries[i].cValues);
    *ppList = pList;
    return S_OK;
  }

  std::shared_ptr<const Store> m_store;
};

class Session : public Unknown<IMAPISession> {
 public:
  explicit Session(std::shared_ptr<const Store> store) : m_store(std::move(store)) {}
  // This and OpenMsgStore always refuse; they neither consult the scripted failures nor write to
  // the log.
  HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG, LPMAPITABLE*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR, ULONG, LPENTRYID, LPCIID, ULONG, LPVOID*) override {
    return MAPI_E_NO_SUPPORT;
  }
  // A session has no store object of its own, so only the store-wide failures can make this call
  // fail by script.
  HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR, LPCIID, ULONG ulFlags, LPADRBOOK* ppAddrBook) override {
    HRESULT hr = S_OK;
    if (!Scripted(*m_store, nullptr, "OpenAddressBook", hr)) {
      if (!ppAddrBook)
        hr = MAPI_E_INVALID_PARAMETER;
      else
        *ppAddrBook = new AddrBook(m_store);
    }
    Log("OpenAddressBook", "\"flags\":\"" + Hex(ulFlags) + "\"", hr);
    return hr;
  }

 private:
  std::shared_ptr<const Store> m_store;
};

}  // namespace

// Reads the store only for its "initialize" code and any error in the file; MAPILogonEx reads it
// afresh. A failed call does not raise the count, so a logon after it is refused unless an earlier
// call succeeded.
HRESULT MAPIInitialize(LPVOID) {
  State& state = Global();
  std::string error;
  std::shared_ptr<const Store> store = LoadStore(error);
  HRESULT hr = store ? store->hrInitialize : MAPI_E_CALL_FAILED;
  if (SUCCEEDED(hr)) {
    std::lock_guard<std::mutex> guard(state.lock);
    ++state.nInitialized;
  }
  Log("MAPIInitialize", error.empty() ? "" : "\"error\":" + JsonText(error), hr);
  return hr;
}

// Lowers the count, never below 0, and logs what is still outstanding. It frees no blocks and
// releases no objects, so sessions and buffers remain usable afterwards.
void MAPIUninitialize() {
  State& state = Global();
  size_t nBlocks = 0;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.nInitialized > 0) --state.nInitialized;
    nBlocks = state.blocks.size();
  }
  Log("MAPIUninitialize",
      "\"unfreedBlocks\":" + std::to_string(nBlocks) + ",\"unreleasedObjects\":" + std::to_string(g_nObjects.load()),
      S_OK);
}

// The checks run in a fixed order: not initialized, then an unusable store, then a null session
// pointer, then the scripted "logon" code. The first that fails decides the result.
HRESULT MAPILogonEx(ULONG_PTR, LPWSTR lpszProfileName, LPWSTR, ULONG flFlags, LPMAPISESSION* lppSession) {
  State& state = Global();
  std::string error;
  HRESULT hr = S_OK;
  std::shared_ptr<const Store> store;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.nInitialized == 0) hr = MAPI_E_NOT_INITIALIZED;
  }
  if (SUCCEEDED(hr)) {
    store = LoadStore(error);
    if (!store)
      hr = MAPI_E_LOGON_FAILED;
    else if (!lppSession)
      hr = MAPI_E_INVALID_PARAMETER;
    else
      hr = store->hrLogon;
  }
  // Success here implies a loaded store and a non-null lppSession, because the checks above turn
  // either lack into a failure.
  if (SUCCEEDED(hr)) *lppSession = new Session(store);
  std::string fields = "\"flags\":\"" + Hex(flFlags) + "\",\"profile\":" +
                       (lpszProfileName ? JsonText(zu::ToUtf8(lpszProfileName)) : std::string("null"));
  if (!error.empty()) fields += ",\"error\":" + JsonText(error);
  Log("MAPILogonEx", fields, hr);
  return hr;
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
  if (!lpBuffer) return S_OK;
  State& state = Global();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // The log call in this branch runs with the lock held. Log must therefore never take this
    // lock, since std::mutex is not recursive.
    if (state.blocks.erase(lpBuffer) == 0) {
      // Not a block of ours: leave it alone rather than corrupt the heap.
      Log("MAPIFreeBuffer", "\"unknown\":true", MAPI_E_INVALID_PARAMETER);
      return static_cast<ULONG>(MAPI_E_INVALID_PARAMETER);
    }
  }
  // The pointer leaves the set before the memory is freed. In the reverse order, another thread
  // could be given the same address by Allocate and have its new registration erased here.
  std::free(lpBuffer);
  return S_OK;
}
