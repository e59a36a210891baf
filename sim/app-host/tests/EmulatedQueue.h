#pragma once
// A fax queue on a network device that the device emulator plays, set up as scripts/demo does: the device's file
// in the product's data folder, the discovery stand-in's report, its printer node and the queue's printer data.
// The inkjet line's device is an XML device on a free port; the laser line's ("Tonerra", no device group) has its
// HTTP side on port 80 of an address of the test's own, as the SOAP endpoint is built from the device's address.
// The device's pages must decode without a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "faxservice/testing/SoapPeer.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "platform/testing/Emulator.h"

namespace zu::testing {

enum class DeviceLine { kInkjet, kLaser };

class CEmulatedQueue {
 public:
  static constexpr const char* kProduct = "C:\\Program Files\\Corvo\\Model Z 100";
  static constexpr const char* kGuid = "urn:uuid:12345678-1234-1234-1234-123456789abc";

  // The device and the queue QUEUE on it; a failure is a fatal test failure (check HasFatalFailure()).
  void Start(DeviceLine line, const std::string& queue, const std::string& script = "") {
    Start(line, queue, script, line == DeviceLine::kLaser ? TestLoopbackAddress() : "127.0.0.1");
  }
  void Start(DeviceLine line, const std::string& queue, const std::string& script, const std::string& address) {
    m_queue = queue;
    const bool laser = line == DeviceLine::kLaser;
    m_device = std::make_unique<CDeviceEmulator>(address, laser ? "soap" : "xml", "", script,
                                                 laser ? ZU_DEVICE_SOAP : "", laser ? 80 : 0);
    m_device->RequirePagesThatDecode();
    const std::string hostPort = m_device->HostPort();
    const std::string port = hostPort.substr(hostPort.rfind(':') + 1);
    // The laser line's device is found at its plain address (port 80); the other names its port.
    const std::string where = laser ? address : hostPort;
    const std::string node = "ROOT\\PRINTER\\0000";
    const std::string files = Root() + "/c/ProgramData/Corvo/Model Z 100/NetworkDevices";
    std::filesystem::create_directories(files);
    std::ofstream(files + "/CN12345.ini")
        << "[DeviceInfo]\r\nSerialNumber=CN12345\r\nModelName=Model Z 100\r\nGUID=" << kGuid << "\r\nIPAddress="
        << where << "\r\nOffSubNet=false\r\nMulticastEnabled=true\r\nDefaultToSearchByIP=true\r\n"
        << "[PrinterInfo]\r\nDeviceInstanceId=" << node << "\r\n[ConfigInfo]\r\nPortNumber=" << port << "\r\n";
    Ok(Tool("zu-devices"), {"--product", kProduct, "report", kGuid, where, "CN12345", "Model Z 100", "16"});
    Ok(Tool("zu-devtree"), {"add", node, "--hwid", "CorvoZ100_Network", "--class",
                            "{4D36E979-E325-11CE-BFC1-08002BE10318}", "--name", "Model Z 100"});
    Ok(Tool("zu-devtree"), {"param", node, "SerialNumber", "CN12345"});
    AddQueue(queue, "IP_" + where, node, "CN12345:NW", line);
  }

  // The queue on the device node at the port, its printer data as the installer leaves it; the device manager
  // must find the device's identifier for it.
  static void AddQueue(const std::string& queue, const std::string& port, const std::string& node,
                       const std::string& deviceId, DeviceLine line) {
    const std::string spool = Tool("zu-spool");
    Ok(spool, {"add-printer", queue, "--driver", "Model Z 100 Fax", "--port", port});
    Ok(spool, {"set-data", queue, "PnPData", "DeviceInstanceId", "REG_SZ", node});
    Ok(spool, {"set-data", queue, "PrinterDriverData", "PrintModelName", "REG_SZ", "Model Z 100"});
    Ok(spool, {"set-data", queue, "PrinterDriverData", "AssociatedPrintDriverName", "REG_SZ", deviceId});
    if (line == DeviceLine::kLaser) Ok(spool, {"set-data", queue, "PrinterDriverData", "DeviceType", "REG_SZ", "Tonerra"});
    const ToolOutcome found = RunTool(Tool("zu-devices"), {"--product", kProduct, "queue", queue});
    ASSERT_EQ(found.out, deviceId + "\n") << found.err;
  }

  CDeviceEmulator& Device() { return *m_device; }
  // Stops the device (a device switched off).
  void StopDevice() { m_device.reset(); }
  const std::string& Queue() const { return m_queue; }

  // The device's n-th kept fax folder (from 1), once it is there; empty after `seconds`.
  std::string WaitForFax(int n, int seconds = 180) const {
    char name[16];
    std::snprintf(name, sizeof name, "/fax-%04d", n);
    const std::string folder = m_device->OutDir() + name;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(folder)) return folder;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  static std::string Tool(const std::string& folder) { return BinaryDir() + "/tools/" + folder + "/" + folder; }

 private:
  static void Ok(const std::string& program, const std::vector<std::string>& args) {
    const ToolOutcome run = RunTool(program, args);
    ASSERT_EQ(run.exit, 0) << program << " " << args[0] << ": " << run.out << run.err;
  }

  std::unique_ptr<CDeviceEmulator> m_device;
  std::string m_queue;
};

}  // namespace zu::testing
