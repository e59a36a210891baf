#pragma once
// One device that a network search reported: the nine values the discovery component hands the client. The
// discovery components (the server proxy, the fallback library) build these; a client copies what it keeps.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDiscovery {

class IDiscoveredDevice {
 public:
  // The device's GUID text, compared with the network device's GUID.
  virtual const WCHAR* GetIdentifier() = 0;
  virtual const WCHAR* GetMACAddress() = 0;
  virtual const WCHAR* GetHostName() = 0;
  virtual const WCHAR* GetIPAddress() = 0;
  virtual const WCHAR* GetManufacturer() = 0;
  virtual const WCHAR* GetModelName() = 0;
  virtual const WCHAR* GetSerialNumber() = 0;
  // Bit mask of the device's functions.
  virtual DWORD GetFunctions() = 0;
  // 1 wired, 2 wireless, any other value unknown.
  virtual DWORD GetNetworkType() = 0;
  virtual ~IDiscoveredDevice() = default;
};

class CDiscoveredDevice : public IDiscoveredDevice {
 public:
  CDiscoveredDevice() = default;
  CDiscoveredDevice(std::u16string wsIdentifier, std::u16string wsMAC, std::u16string wsHostName,
                    std::u16string wsIPAddress, std::u16string wsManufacturer, std::u16string wsModelName,
                    std::u16string wsSerialNumber, DWORD dwFunctions, DWORD dwNetworkType)
      : m_wsIdentifier(std::move(wsIdentifier)),
        m_wsMAC(std::move(wsMAC)),
        m_wsHostName(std::move(wsHostName)),
        m_wsIPAddress(std::move(wsIPAddress)),
        m_wsManufacturer(std::move(wsManufacturer)),
        m_wsModelName(std::move(wsModelName)),
        m_wsSerialNumber(std::move(wsSerialNumber)),
        m_dwFunctions(dwFunctions),
        m_dwNetworkType(dwNetworkType) {}

  const WCHAR* GetIdentifier() override { return m_wsIdentifier.c_str(); }
  const WCHAR* GetMACAddress() override { return m_wsMAC.c_str(); }
  const WCHAR* GetHostName() override { return m_wsHostName.c_str(); }
  const WCHAR* GetIPAddress() override { return m_wsIPAddress.c_str(); }
  const WCHAR* GetManufacturer() override { return m_wsManufacturer.c_str(); }
  const WCHAR* GetModelName() override { return m_wsModelName.c_str(); }
  const WCHAR* GetSerialNumber() override { return m_wsSerialNumber.c_str(); }
  DWORD GetFunctions() override { return m_dwFunctions; }
  DWORD GetNetworkType() override { return m_dwNetworkType; }

 protected:
  std::u16string m_wsIdentifier;
  std::u16string m_wsMAC;
  std::u16string m_wsHostName;
  std::u16string m_wsIPAddress;
  std::u16string m_wsManufacturer;
  std::u16string m_wsModelName;
  std::u16string m_wsSerialNumber;
  DWORD m_dwFunctions = 0;
  DWORD m_dwNetworkType = 0;
};

}  // namespace ZuDiscovery
