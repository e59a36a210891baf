// zu-print to a queue of the laser line ("Tonerra", no device group): the fax service's SOAP job sends each
// recipient's fax to the device emulator's SOAP side, over the network and over USB (zu-usb carrying the SOAP fax
// function to :8295 and the other functions to the emulator's HTTP side). The queue is set up as scripts/demo does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faxservice/testing/SoapPeer.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/FreshSpooler.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "sim/app-host/tests/EmulatedQueue.h"

namespace {

const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const char* const kNumbers[] = {"5551234", "5557654"};

class ZuPrintSoap : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_usbPid > 0) {
      kill(m_usbPid, SIGTERM);
      waitpid(m_usbPid, nullptr, 0);
      close(m_usbOut);
    }
    m_device.reset();
    zu::testing::EndProcessesOfRoot();
  }

  // The network device CN12345 and the queue on it, as scripts/demo sets them up.
  void StartNetworkDevice() {
    m_queue.Start(zu::testing::DeviceLine::kLaser, "Tonerra");
    if (HasFatalFailure()) return;
    m_pDevice = &m_queue.Device();
    ASSERT_EQ(m_pDevice->HostPort(), zu::testing::TestLoopbackAddress() + ":80");
  }

  // The composite USB device SN of the SOAP fixture, plugged in while the test runs.
  void PlugUsbDevice() {
    m_usbLog = zu::testing::MakeTempDir("usb") + "/usb.log";
    m_device = std::make_unique<zu::testing::CDeviceEmulator>(zu::testing::TestLoopbackAddress(), "soap", "", "",
                                                              ZU_DEVICE_SOAP);
    m_device->RequirePagesThatDecode();
    m_pDevice = m_device.get();
    m_usbPid = ZuIOStack::peers::Spawn(
        {zu::testing::BinaryDir() + "/sim/usb/zu-usb", "--device",
         std::string(ZU_USB_FIXTURES) + "/corvo-soap-usb.ini", "--http", m_pDevice->HostPort(), "--log", m_usbLog},
        &m_usbOut);
    std::string line;
    char c;
    while (read(m_usbOut, &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line, "ready 4");
    zu::testing::CEmulatedQueue::AddQueue("Tonerra", "USB001", "USBPRINT\\CorvoZ_100\\8&bbbb&0&USB001", "SN:USB",
                                          zu::testing::DeviceLine::kLaser);
  }

  // The two-page letter to both numbers at fine resolution; then each recipient's fax as the device keeps it.
  void PrintAndExpectTwoGroup4Faxes() {
    const std::string samples = zu::testing::SourceDir() + "/../samples";
    std::vector<std::string> args = {"-d", "Tonerra"};
    for (const char* number : kNumbers) args.insert(args.end(), {"--to", number});
    args.insert(args.end(), {"--resolution", "1", "--document", "letter.doc", samples + "/letter-1.pbm",
                             samples + "/letter-2.pbm"});
    const zu::testing::ToolOutcome print = zu::testing::RunTool(ZU_PRINT, args);
    EXPECT_EQ(print.exit, 0) << print.out << print.err;

    const std::string out = m_pDevice->OutDir();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < until && !std::filesystem::exists(out + "/fax-0002"))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string requests;
    for (const std::string& line : m_pDevice->LogLines()) requests += line.substr(0, 160) + "\n";
    ASSERT_TRUE(std::filesystem::exists(out + "/fax-0002")) << print.out << print.err << requests;
    EXPECT_FALSE(std::filesystem::exists(out + "/fax-0003")) << "one fax per recipient";

    std::vector<std::string> jobs;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(kNumbers[i]);
      const std::string folder = out + "/fax-000" + std::to_string(i + 1);
      const std::string meta = zu::testing::ReadWholeFile(folder + "/fax.json");
      EXPECT_TRUE(Has(meta, "\"road\": \"soap\"")) << meta;
      EXPECT_TRUE(Has(meta, std::string("\"number\": \"") + kNumbers[i] + "\"")) << meta;
      // The chosen resolution reached the ticket; the activity log's outcome is final.
      EXPECT_TRUE(Has(meta, "\"resolution\": \"FINE\"") && Has(meta, "\"result\": \"ok\"")) << meta;
      const std::string key = "\"jobId\": \"";
      const size_t at = meta.find(key);
      ASSERT_NE(at, std::string::npos) << meta;
      jobs.push_back(meta.substr(at + key.size(), meta.find('"', at + key.size()) - at - key.size()));
      const zu::testing::ToolOutcome info = zu::testing::RunTool("/usr/bin/tiffinfo", {folder + "/fax.tif"});
      ASSERT_EQ(info.exit, 0) << info.err;
      const size_t pages = Count(info.out, "TIFF Directory");
      EXPECT_EQ(pages, 2u) << info.out;
      EXPECT_EQ(Count(info.out, "Compression Scheme: CCITT Group 4"), pages) << info.out;
      EXPECT_EQ(Count(info.out, "Image Width: 2528 Image Length: 3300"), pages) << info.out;
      // tifftopnm names the format it writes on standard error; anything else is a decoding fault.
      const zu::testing::ToolOutcome pnm =
          zu::testing::RunTool("/bin/sh", {"-c", "tifftopnm \"$1\" >/dev/null", "tifftopnm", folder + "/fax.tif"});
      EXPECT_EQ(pnm.exit, 0) << pnm.err;
      std::string warnings;
      std::istringstream lines(pnm.err);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty() && !Has(line, "writing PBM file")) warnings += line + "\n";
      EXPECT_EQ(warnings, "");
    }
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0], jobs[1]) << "a job of its own per recipient";
    size_t begins = 0, ends = 0;
    for (const std::string& line : m_pDevice->LogLines()) {
      if (!Has(line, "\"method\": \"SOAP\"")) continue;
      begins += Has(line, "\"uri\": \"BeginJob\"");
      ends += Has(line, "\"uri\": \"EndJob\"");
    }
    EXPECT_EQ(begins, 2u) << requests;
    EXPECT_EQ(ends, 2u) << requests;
  }

  zu::testing::CEmulatedQueue m_queue;                       // the network device's
  std::unique_ptr<zu::testing::CDeviceEmulator> m_device;    // the USB device's
  zu::testing::CDeviceEmulator* m_pDevice = nullptr;         // the one in use
  std::string m_usbLog;
  pid_t m_usbPid = -1;
  int m_usbOut = -1;
};

TEST_F(ZuPrintSoap, TwoRecipientsGetTwoGroup4FaxesOverTheNetwork) {
  StartNetworkDevice();
  if (HasFatalFailure()) return;
  PrintAndExpectTwoGroup4Faxes();
}

TEST_F(ZuPrintSoap, TwoRecipientsGetTwoGroup4FaxesOverUsb) {
  PlugUsbDevice();
  if (HasFatalFailure()) return;
  PrintAndExpectTwoGroup4Faxes();
  // The calls went through the SOAP fax function's interface, the fixture's fourth.
  const std::string usb = zu::testing::ReadWholeFile(m_usbLog);
  EXPECT_TRUE(Has(usb, "\nopen 3\n") && Has(usb, "\nwrite 3 ")) << usb;
}

}  // namespace
