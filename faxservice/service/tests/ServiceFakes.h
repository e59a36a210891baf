#pragma once
// What the service tests share: a network device whose identity, functions and MAC a test sets, and a log of
// the steps the recording members write.
#include <string>

#include "devicemanager/testing/FakeDevice.h"
#include "platform/base/Utf.h"

namespace ZuDeviceModel::testing {

inline std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

// The service's device: the tests' network device with an identity and the service's functions by name.
class CFakeDevice : public ZuIOStack::fakes::CFakeNetworkDevice {
 public:
  CFakeDevice() {
    model = u"Model Z 100";
    serial = u"CN12345";
    ipAddress = u"127.0.0.1";
    defaultToSearchByIP = true;
  }
  void AddFunction(DWORD type, const char16_t* name) { CFakeNetworkDevice::AddFunction(type, u"", name); }
};

}  // namespace ZuDeviceModel::testing
