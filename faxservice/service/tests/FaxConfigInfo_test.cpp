// The setup-wizard, caller-ID and forwarding objects before they are given what they need.
#include <gtest/gtest.h>

#include "datamodel/testing/CacheTestUtil.h"
#include "faxservice/service/FaxCallerIdInfo.h"
#include "faxservice/service/FaxForwardingInfo.h"
#include "faxservice/service/FaxSetupWizardInfo.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;

// Checks what the setup-wizard, caller-ID and forwarding objects answer before a successful
// Initialize: reads give E_UNEXPECTED, saves give this code, and Initialize with null arguments
// gives E_INVALIDARG. Each object sits in a Held, which takes a reference first and gives it back
// when the test ends.
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x83E8E8F9);

// AddRef and Dispose are paired over the scope, so the reference is given back however the test
// leaves. Do not copy a Held: the copy would take no reference but would still Dispose one.
template <class T>
struct Held {
  T* p = new T();
  Held() { p->AddRef(); }
  ~Held() { p->Dispose(); }
};

TEST(FaxConfigInfo, BeforeInitialize) {
  Held<CFaxSetupWizardInfo> setup;
  FaxSetupWizardData data;
  EXPECT_EQ(Hex(setup.p->GetFaxSetupWizardInfoFromDevice(&data)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(setup.p->SaveFaxSetupWizardInfoToDevice(data, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(setup.p->Initialize(nullptr, nullptr, nullptr)), Hex(E_INVALIDARG));

  Held<CFaxCallerIdInfo> callers;
  std::vector<FaxCallerIdEntry> entries;
  EXPECT_EQ(Hex(callers.p->GetFaxCallerIdEntries(&entries)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(callers.p->Initialize(nullptr)), Hex(E_INVALIDARG));

  Held<CFaxForwardingInfo> forwarding;
  FaxForwardingData forward;
  std::vector<std::pair<DWORD, std::u16string>> table;
  EXPECT_EQ(Hex(forwarding.p->GetFaxForwardingInfoFromDevice(&forward)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(forwarding.p->GetFaxRecieveForwardDisplay(table)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(forwarding.p->SaveFaxForwardingInfoToDevice(forward, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(forwarding.p->Initialize(nullptr, nullptr, nullptr)), Hex(E_INVALIDARG));
}

}  // namespace
}  // namespace ZuDeviceModel
