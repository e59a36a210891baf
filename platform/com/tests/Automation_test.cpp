// Program identifiers, OleRun, byte arrays in VARIANTs, connection points and the dispatch event sink.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Com.h"
#include "platform/com/ComObject.h"
#include "platform/registry/Registry.h"

namespace {

// Identifies the event interface on both sides: Source offers its connection point under it and
// the sink asks for it.
DEFINE_GUID(IID_ITestEvents, 0x5A1E0101, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

// Writes the default value of a key under HKEY_CLASSES_ROOT, creating the key if needed. Returns
// false if either the creation or the write fails.
bool SetDefault(const std::u16string& subKey, const std::u16string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // A null value name selects the key's default value. The size is in bytes and includes the
  // terminator: "not a guid" has 10 characters, so (10 + 1) * 2 = 22 bytes are stored.
  const LSTATUS st = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  // The status is kept in st so that the key is closed whether or not the write succeeded.
  RegCloseKey(key);
  return st == ERROR_SUCCESS;
}

// Sets up one program identifier with a valid CLSID and one with unreadable text, then looks both
// up. The last case names a key that does exist and holds a valid CLSID as its default value, yet
// it is no program identifier.
TEST(ProgId, ResolvesRegisteredNamesOnly) {
  ASSERT_TRUE(SetDefault(u"Zu.Test.1\\CLSID", u"{5A1E1001-7C3B-4D2A-9E10-112233445566}"));
  ASSERT_TRUE(SetDefault(u"Zu.Broken\\CLSID", u"not a guid"));
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"zu.test.1", &clsid), S_OK) << "key names ignore case";
  EXPECT_EQ(clsid.Data1, 0x5A1E1001u);
  struct Case {
    const char16_t* progId;
    HRESULT hr;
  } cases[] = {{u"Zu.Missing", CO_E_CLASSSTRING},
               {u"Zu.Broken", CO_E_CLASSSTRING},
               {u"", CO_E_CLASSSTRING},
               {u"Zu.Test.1\\CLSID", CO_E_CLASSSTRING}};
  for (const Case& c : cases) {
    // A nonzero start value makes the check for 0 below prove that the call cleared the output.
    clsid.Data1 = 7;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.hr);
    EXPECT_EQ(clsid.Data1, 0u) << "output cleared on failure";
  }
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

// A runnable object that lives on the test's stack, so its reference counting is a constant and
// Release deletes nothing.
class Runnable final : public IRunnableObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IRunnableObject, IID_IRunnableObject>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID) override { return E_NOTIMPL; }
  // The comma operator counts the call first and then returns the preset answer, so failing runs
  // are counted as well.
  HRESULT STDMETHODCALLTYPE Run(IBindCtx*) override { return ++runs, answer; }
  BOOL STDMETHODCALLTYPE IsRunning() override { return runs > 0; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }
  int runs = 0;
  HRESULT answer = S_OK;
};

// OleRun passes on what Run returns, including a failure. An object that does not offer
// IRunnableObject gives S_OK instead of an error.
TEST(OleRun, RunsRunnableObjectsAndPassesOthers) {
  Runnable r;
  EXPECT_EQ(OleRun(&r), S_OK);
  EXPECT_EQ(r.runs, 1);
  r.answer = E_FAIL;
  EXPECT_EQ(OleRun(&r), E_FAIL);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
  // The null handler is enough here because no event is delivered to this sink.
  zu::com::CDispEventSink plain(IID_ITestEvents, nullptr);
  EXPECT_EQ(OleRun(&plain), S_OK) << "an object without IRunnableObject counts as running";
}

// Follows one array through locking, bounds, a deep copy and release. From the moment v.parray is
// set the VARIANT owns the array, so VariantClear frees it and there is no separate
// SafeArrayDestroy for psa.
TEST(SafeArray, ByteArraysInVariants) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I1, 0, 5);
  ASSERT_NE(psa, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  std::memcpy(data, "hello", 5);
  // SafeArrayAccessData holds a lock, and a locked array refuses to be destroyed. The refusal
  // leaves it intact, since the test goes on using it.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // The single lock was released on the line above, so a second unlock has nothing to match.
  EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
  LONG ub = 0;
  // The upper bound is the index of the last element, not the count: lower bound 0 and 5 elements
  // give 4. Dimensions are numbered from 1, and a vector has no second one.
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
  EXPECT_EQ(ub, 4);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &ub), DISP_E_BADINDEX);

  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I1;
  v.parray = psa;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  ASSERT_NE(copy.parray, psa) << "a deep copy";
  ASSERT_EQ(zu::com::ByteArrayLength(copy.parray), 5u);
  EXPECT_EQ(std::memcmp(copy.parray->pvData, "hello", 5), 0);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(copy.parray, &vt), S_OK);
  EXPECT_EQ(vt, VT_I1);
  // Copy and original own separate arrays, so each is cleared once.
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // Empty arrays, and element types that are not bytes.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
  // With lower bound 0 and no elements the upper bound is 0 + 0 - 1 = -1, so length code must
  // compute upper - lower + 1 in a signed type.
  EXPECT_EQ(ub, -1);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
  // Creation supports byte elements here; a vector of 4-byte integers gives null.
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 4), nullptr);
  VARIANT ints;
  VariantInit(&ints);
  // The type is set by hand because no such array can be created; VariantClear has to refuse it on
  // the type.
  ints.vt = VT_ARRAY | VT_I4;
  EXPECT_EQ(VariantClear(&ints), DISP_E_BADVARTYPE);
}

// A source with one connection point that fires event 7 with a record argument.
class Source final : public IConnectionPointContainer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IConnectionPointContainer, IID_IConnectionPointContainer>>(
        this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  // Clears the output first, then answers for the test event interface alone. Any other IID gives
  // the error that CDispEventSink::Advise hands back to its caller.
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    *ppCP = nullptr;
    if (riid != IID_ITestEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = &point;
    return S_OK;
  }
  // Sends value to the connected sinks and returns how many answered S_OK. The record argument
  // holds just the address of the local parameter, so a handler must copy the number before it
  // returns.
  int Fire(int value) {
    int delivered = 0;
    for (IUnknown* sink : point.Sinks()) {
      // Valid because the sinks advised here were asked for by an event interface that derives
      // from IDispatch in use; the connection point hands them out as plain IUnknown pointers.
      IDispatch* dispatch = static_cast<IDispatch*>(sink);
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_RECORD;
      arg.brecVal.pvRecord = &value;
      // One positional argument and no named ones.
      DISPPARAMS params = {&arg, nullptr, 1, 0};
      if (dispatch->Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr) == S_OK) ++delivered;
      // Sinks() hands out a reference with each pointer, which is given back after the call.
      sink->Release();
    }
    return delivered;
  }
  zu::com::CConnectionPoint point{this, IID_ITestEvents};
};

// Walks the sink through its states: unconnected, advised, refused a second time, fired at,
// unadvised. The handler checks the event number and argument count before it reads the record, so
// a wrongly built call would come back as undelivered.
TEST(ConnectionPoint, SinkReceivesRecordsUntilUnadvised) {
  Source source;
  int got = 0;
  zu::com::CDispEventSink sink(IID_ITestEvents, [&](DISPID id, DISPPARAMS* params, VARIANT*) {
    if (id != 7 || params->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
    got = *static_cast<int*>(zu::com::RecordArgument(params->rgvarg[0]));
    return S_OK;
  });
  EXPECT_FALSE(sink.IsConnected());
  // Cookie value that a sink reports while it has no connection.
  EXPECT_EQ(sink.Cookie(), 0xFEFEFEFEu);
  ASSERT_EQ(sink.Advise(&source), S_OK);
  // A sink holds one connection at a time. The refused call adds none, as Fire below still
  // delivers once.
  EXPECT_EQ(sink.Advise(&source), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(source.Fire(42), 1);
  EXPECT_EQ(got, 42);
  IDispatch* asDispatch = nullptr;
  // The sink answers to the event IID it was constructed with, although the pointer it gives is an
  // IDispatch.
  EXPECT_EQ(sink.QueryInterface(IID_ITestEvents, reinterpret_cast<void**>(&asDispatch)), S_OK);
  EXPECT_EQ(sink.GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
  ASSERT_EQ(sink.Unadvise(&source), S_OK);
  // 43 reaches nobody, so got keeps the 42 from the earlier event.
  EXPECT_EQ(source.Fire(43), 0);
  EXPECT_EQ(got, 42);
  // 99 is not the cookie of a live connection at this point.
  EXPECT_EQ(source.point.Unadvise(99), CONNECT_E_NOCONNECTION);

  zu::com::CDispEventSink other(IID_IDispatch, nullptr);
  EXPECT_EQ(other.Advise(&source), CONNECT_E_NOCONNECTION) << "the source fires no such interface";
}

}  // namespace
