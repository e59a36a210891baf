// The COM objects the connection hands the server: what they pass on is bounded by what they were given.
#include "deviceio/ionetworkproxy/NavigateCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ZuIOStack {
namespace {

// The callbacks below leave what they received here, so a test can compare it after the call.
std::string g_status;
std::string g_content;
bool g_goOn = true;

void OnStatus(const unsigned char* p, DWORD n, void*) { g_status.assign(reinterpret_cast<const char*>(p), n); }
// Copies ulUsed bytes, then appends the character that param points to: "hel!" thus proves both
// the bound and that the pointer survived its trip through a ULONGLONG.
bool OnContent(const SContentBuffer* piece, void* param) {
  g_content.assign(reinterpret_cast<const char*>(piece->pBuffer), piece->ulUsed);
  g_content += *static_cast<const char*>(param);
  return g_goOn;
}

// A content record: a byte array of `bytes`, then the size and used fields given.
struct ContentRecord {
  // Lays the record out as raw bytes: the VARIANT at 0, which takes 24 bytes in a 64-bit build,
  // the size at 24 and the used count at 28. memcpy is used because a BYTE array need not be
  // aligned for a VARIANT.
  ContentRecord(const std::string& bytes, DWORD size, DWORD used, VARTYPE vt = VT_ARRAY | VT_I1) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.parray = SafeArrayCreateVector(VT_I1, 0, static_cast<ULONG>(bytes.size()));
    std::memcpy(v.parray->pvData, bytes.data(), bytes.size());
    std::memcpy(record, &v, sizeof v);
    std::memcpy(record + 24, &size, 4);
    std::memcpy(record + 28, &used, 4);
  }
  ~ContentRecord() {
    VARIANT v;
    std::memcpy(&v, record, sizeof v);
    // The record may carry a deliberately wrong type, so the type the array was created with is
    // put back before VariantClear destroys it.
    v.vt = VT_ARRAY | VT_I1;
    VariantClear(&v);
  }
  BYTE record[32] = {};
};

TEST(NavigateCallbacks, StatusPassesAtMostTheTextsLength) {
  auto* client = new CNavigateStatusCallbackClient(&OnStatus);
  BSTR text = SysAllocString(u"HTTP/1.1 200 OK");
  // The text has 15 characters: a length of 1000 is cut to 15, while 8 is below it and yields just
  // "HTTP/1.1".
  EXPECT_EQ(client->OnStatus(&text, 1000, 0), S_OK);
  EXPECT_EQ(g_status, "HTTP/1.1 200 OK");
  EXPECT_EQ(client->OnStatus(&text, 8, 0), S_OK);
  EXPECT_EQ(g_status, "HTTP/1.1");
  BSTR none = nullptr;
  EXPECT_EQ(client->OnStatus(&none, 4, 0), S_FALSE);
  EXPECT_EQ(client->OnStatus(nullptr, 4, 0), S_FALSE);
  SysFreeString(text);
  LinkwrightComLib::INavigateContentCallback* wrong = nullptr;
  EXPECT_EQ(client->QueryInterface(LinkwrightComLib::IID_INavigateContentCallback, reinterpret_cast<void**>(&wrong)),
            E_NOINTERFACE);
  // Zero shows that the refused QueryInterface left no reference behind.
  EXPECT_EQ(client->Release(), 0u);
  auto* without = new CNavigateStatusCallbackClient(nullptr);
  BSTR any = SysAllocString(u"x");
  EXPECT_EQ(without->OnStatus(&any, 1, 0), S_FALSE);
  SysFreeString(any);
  without->Release();
}

TEST(NavigateCallbacks, ContentRecordsThatDoNotAddUpAreRefused) {
  auto* client = new CNavigateContentCallbackClient(&OnContent);
  const char param = '!';
  const ULONGLONG ullParam = reinterpret_cast<uintptr_t>(&param);
  // The array holds 5 bytes. Size must equal that exactly, as 4 is refused although the 3 used
  // bytes would fit, and used may not exceed size.
  const struct {
    const char* name;
    DWORD size, used;
    VARTYPE vt;
    HRESULT hr;
  } cases[] = {{"exact", 5, 3, VT_ARRAY | VT_I1, S_OK},
               {"used above size", 5, 6, VT_ARRAY | VT_I1, S_FALSE},
               {"size above the array", 6, 3, VT_ARRAY | VT_I1, S_FALSE},
               {"size below the array", 4, 3, VT_ARRAY | VT_I1, S_FALSE},
               {"not a byte array", 5, 3, VT_ARRAY | VT_UI1, S_FALSE}};
  for (const auto& c : cases) {
    // Cleared so that an empty string after a refused record proves the callback did not run.
    g_content.clear();
    ContentRecord r("hello", c.size, c.used, c.vt);
    EXPECT_EQ(client->OnContent(r.record, ullParam), c.hr) << c.name;
    EXPECT_EQ(g_content, c.hr == S_OK ? "hel!" : "") << c.name;
  }
  g_goOn = false;
  ContentRecord r("hello", 5, 5);
  EXPECT_EQ(client->OnContent(r.record, ullParam), S_FALSE) << "the callback asks to stop";
  g_goOn = true;
  client->Release();
}

TEST(NavigateCallbacks, ProgressWrapperAnswersForTheCallersProgress) {
  // Without a progress to forward to, SetProgress still answers S_OK.
  CIOProgressWrapper none(nullptr);
  EXPECT_EQ(none.SetProgress(50), S_OK);
  EXPECT_EQ(none.AddRef(), 1u);
  LinkwrightComLib::IProgressWrapper* p = nullptr;
  EXPECT_EQ(none.QueryInterface(LinkwrightComLib::IID_IProgressWrapper, reinterpret_cast<void**>(&p)), S_OK);
  EXPECT_EQ(p, &none);
}

}  // namespace
}  // namespace ZuIOStack
