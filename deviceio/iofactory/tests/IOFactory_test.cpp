#include "deviceio/iofactory/IOFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "deviceio/iostub/IOStub.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "foundation/utils/Disposable.h"

namespace ZuIOStack {
namespace {

using ZuDeviceManager::CNetworkDevice;

// A network device set up by hand whose installed state, connection type and REST address the test chooses.
class CTestDevice : public CNetworkDevice {
 public:
  CTestDevice(bool bInstalled, DWORD dwType, const std::u16string& wsRestAddress)
      : m_bInstalled(bInstalled), m_dwType(dwType) {
    EXPECT_EQ(InitFromIP(u"127.0.0.7", u"Model Z 100", u"CN5"), S_OK);
    if (!wsRestAddress.empty()) {
      DestroyFunction(ZuDeviceManager::kFunctionRest);
      CreateFunction(ZuDeviceManager::kFunctionRest, u"", u"", wsRestAddress);
    }
  }
  bool IsInstalled() override { return m_bInstalled; }
  DWORD GetConnectionType() override { return m_dwType; }
  void DropFunctions() { ReleaseFunctions(); }

 private:
  bool m_bInstalled;
  DWORD m_dwType;
};

const std::vector<DWORD> kTypes = {ZuDeviceManager::kFunctionFax, ZuDeviceManager::kFunctionRest};

std::u16string Text(LPCWSTR psz) {
  return psz ? std::u16string(psz) : u"<null>";
}

TEST(IOFactoryTest, DeviceConnectionByKind) {
  const size_t nLive = ZuUtils::CDisposableSet::GetCount();
  EXPECT_EQ(CIOFactory::CreateDeviceConnection(nullptr, kTypes), nullptr);
  for (DWORD dwType : {0u, 1u, 3u, 5u}) {
    CTestDevice device(true, dwType, u"");
    EXPECT_EQ(CIOFactory::CreateDeviceConnection(&device, kTypes), nullptr) << dwType;
  }
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), nLive);

  // The test stub, installed or not, is the file-fed stub connection bound to the device.
  for (bool bInstalled : {true, false}) {
    CTestDevice stubDevice(bInstalled, ZuDeviceManager::kConnectionTestStub, u"");
    IDeviceConnection* pStub = CIOFactory::CreateDeviceConnection(&stubDevice, kTypes);
    ASSERT_NE(pStub, nullptr) << bInstalled;
    EXPECT_NE(dynamic_cast<ZuTest::CIOStub*>(pStub), nullptr) << bInstalled;
    EXPECT_EQ(pStub->AddRef(), 2) << "returned with one reference";
    pStub->Dispose();
    EXPECT_EQ(pStub->Dispose(), 0);
  }
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), nLive);

  // Not installed: the device's address alone.
  CTestDevice manual(false, ZuDeviceManager::kConnectionNetwork, u"127.0.0.30:9000");
  IDeviceConnection* pConnection = CIOFactory::CreateDeviceConnection(&manual, kTypes);
  ASSERT_NE(pConnection, nullptr);
  EXPECT_EQ(Text(pConnection->GetServiceAddress()), u"127.0.0.7");
  EXPECT_EQ(pConnection->AddRef(), 2) << "returned with one reference";
  pConnection->Dispose();
  EXPECT_EQ(pConnection->Dispose(), 0);

  // Installed: bound to the device's functions, the client's root from the service address.
  CTestDevice installed(true, ZuDeviceManager::kConnectionNetwork, u"127.0.0.20:8080/ws");
  pConnection = CIOFactory::CreateDeviceConnection(&installed, kTypes);
  ASSERT_NE(pConnection, nullptr);
  EXPECT_EQ(Text(pConnection->GetServiceAddress()), u"127.0.0.20:8080/ws");
  IHTTPClient* pClient = CHTTPClientFactory::CreateHTTPClient(pConnection);
  ASSERT_NE(pClient, nullptr);
  EXPECT_EQ(Text(pClient->GetRoot()), u"/ws");
  pClient->Dispose();
  pConnection->Dispose();

  CTestDevice plain(true, ZuDeviceManager::kConnectionNetwork, u"127.0.0.20:8080");
  pConnection = CIOFactory::CreateDeviceConnection(&plain, kTypes);
  ASSERT_NE(pConnection, nullptr);
  pClient = CHTTPClientFactory::CreateHTTPClient(pConnection);
  ASSERT_NE(pClient, nullptr);
  EXPECT_EQ(Text(pClient->GetRoot()), u"") << "no path, no root";
  pClient->Dispose();
  pConnection->Dispose();

  // A failing Initialize leaves nothing behind: no function to bind to.
  CTestDevice bare(true, ZuDeviceManager::kConnectionNetwork, u"");
  bare.DropFunctions();
  EXPECT_EQ(CIOFactory::CreateDeviceConnection(&bare, kTypes), nullptr);
  EXPECT_EQ(CIOFactory::CreateDeviceConnection(&installed, {ZuDeviceManager::kFunctionScan}), nullptr);
  // A secure device gets the HTTPS connection.
  installed.SetSecure(true);
  pConnection = CIOFactory::CreateDeviceConnection(&installed, kTypes);
  ASSERT_NE(pConnection, nullptr);
  pConnection->Dispose();
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), nLive);
}

// The HTTP client renews and redirects through the maker that linking the factory fills: its connections are the
// factory's network connections, which fall back to HTTPS without a communication server when secure.
TEST(IOFactoryTest, TheClientsMakerMakesTheNetworkConnection) {
  for (bool bSecure : {false, true}) {
    IDeviceConnection* pConnection = MakeNetworkConnection(bSecure);
    ASSERT_NE(dynamic_cast<CIONetworkProxyCom*>(pConnection), nullptr) << bSecure;
    delete pConnection;
  }
  IDeviceConnection* pFactory = CreateNetworkConnection(true);
  ASSERT_NE(pFactory, nullptr);
  ASSERT_EQ(pFactory->Initialize(u"127.0.0.9:8443"), 0);
  EXPECT_TRUE(pFactory->IsHTTPCapable());
  delete pFactory;
}

}  // namespace
}  // namespace ZuIOStack
