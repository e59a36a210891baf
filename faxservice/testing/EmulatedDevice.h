#pragma once
// A network device served by the device emulator: the device file CN12345 names the emulator's address and port,
// and the discovery stand-in reports the device there, so that the service-model factory opens it as the print
// path does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datamodel/testing/CacheTestUtil.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "platform/testing/Emulator.h"

namespace ZuDeviceModel::testing {

class EmulatedDeviceTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  // models: a folder of models of the test's own (empty: the emulator's).
  void StartDevice(const std::string& address, const std::string& model, const std::string& models = "",
                   const std::string& script = "") {
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, model, models, script);
    const std::string& hostPort = device->HostPort();
    // A device that is not installed is reached at the address of its file alone.
    WriteDemoFile(zu::ToUtf16(hostPort));
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1)));
    // The connection finds the device again through the discovery stand-in.
    ZuDeviceManagerTest::ReportDemoDevice(zu::ToUtf16(hostPort));
  }
  // The fax service of CN12345; the factory stays the test's.
  IFaxService* OpenService(CServiceModelFactory& factory, HRESULT expected = S_OK,
                           ZuUtils::IProgress* pProgress = nullptr) {
    IServiceModelBase* pBase = nullptr;
    EXPECT_EQ(Hex(factory.CreateServiceAccess(3, u"CN12345", 2, pProgress, &pBase, false, true)), Hex(expected));
    if (pBase == nullptr) return nullptr;
    return dynamic_cast<IFaxService*>(static_cast<IDisposable*>(pBase));
  }

  std::unique_ptr<zu::testing::CDeviceEmulator> device;
};

}  // namespace ZuDeviceModel::testing
