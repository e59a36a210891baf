// The SOAP fax job against the device emulator's SOAP side, in its own process: what arrives is what the device
// keeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"
#include "devicemanager/testing/FakeDevice.h"
#include "faxservice/service/FaxSoapJob.h"
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"
#include "faxservice/testing/SoapPeer.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "platform/testing/TestRoot.h"

namespace {

using namespace ZuDeviceModel;

// Drives CFaxSoapJob against an emulated device, over a loopback address and through an emulated
// USB function, and compares what the device stored and logged with what was sent. CSoapDevice
// owns the emulator, and the two test classes build a job on top of it. Start or Plug has to run
// first, since the device does not exist before that. A page made by MakeG4Page is written to a
// file, goes out by path through SendFaxPageImage and ends in a numbered folder with fax.json and
// fax.tif. A sent fax takes the order StartFax, page config, page image, EndFax.
std::string Shell(const std::string& command, int* pStatus = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives the shell's wait status, 0 when it exited with 0; for a pipeline that is the last
  // command's. When popen fails the function has already returned, so *pStatus keeps the caller's
  // starting value.
  const int status = pclose(p);
  if (pStatus) *pStatus = status;
  return out;
}

// Keeps a path with a space, such as page 1.g4, one shell argument. Nothing inside s is escaped,
// so s must not hold a single quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A file that cannot be opened gives an empty string, so it is the caller's search in the text
// that then fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// zu-device with its SOAP side on ADDRESS:8295, stopped with the test.
class CSoapDevice {
 public:
  // m_dir has to be declared before m_emulator: members are built in declaration order, and
  // WriteScript needs the directory while the emulator's arguments are evaluated.
  CSoapDevice(const std::string& address, const std::string& script)
      : m_dir(zu::testing::MakeTempDir("script")),
        m_emulator(address, "soap", "", WriteScript(m_dir, script), ZU_DEVICE_SOAP) {}
  const std::string& Out() const { return m_emulator.OutDir(); }
  const std::string& HostPort() const { return m_emulator.HostPort(); }
  // Picks lines by exact text, including the space after the colon, and keeps the log's order,
  // which lets the tests address calls by index.
  std::vector<std::string> SoapLog() const {
    std::vector<std::string> lines;
    for (const std::string& line : m_emulator.LogLines())
      if (line.find("\"method\": \"SOAP\"") != std::string::npos) lines.push_back(line);
    return lines;
  }

 private:
  static std::string WriteScript(const std::string& dir, const std::string& script) {
    if (script.empty()) return "";
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before the emulator gets its path.
    std::ofstream(dir + "/script.json") << script;
    return dir + "/script.json";
  }
  std::string m_dir;
  zu::testing::CDeviceEmulator m_emulator;
};

// A Group 4 page of 2528 x 3300 made by netpbm, as its raw strip (what the print path streams).
std::string MakeG4Page(const std::string& dir) {
  const std::string tif = dir + "/source.tif";
  int status = 0;
  // With 3300 rows to a strip the whole page is one strip, so strip 0 below is all of the image
  // data. The status is that of pnmtotiff, the last command of the pipe.
  Shell("pbmmake -gray 2528 3300 | pnmtotiff -g4 -rowsperstrip 3300 > " + Quote(tif), &status);
  EXPECT_EQ(status, 0);
  TIFF* t = TIFFOpen(tif.c_str(), "r");
  if (!t) return "";
  std::string strip(static_cast<size_t>(TIFFRawStripSize(t, 0)), '\0');
  // A raw read does not decode, so the bytes stay Group 4 data.
  TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(t);
  return strip;
}

// TearDown disposes the job while m_fake and m_device still exist, because the members are
// destroyed after it. The job holds a pointer to m_fake, so that order matters.
class DeviceSoapTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_EQ needs it; a failure leaves Start, not the test that called it.
  void Start(const std::string& script = "") {
    m_address = zu::testing::TestLoopbackAddress();
    m_device = std::make_unique<CSoapDevice>(m_address, script);
    m_fake.ipAddress = zu::ToUtf16(m_address);
    m_job = new CFaxSoapJob(&m_fake);
    m_job->AddRef();
    ASSERT_EQ(m_job->Initialize(nullptr, nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    if (m_job) m_job->Dispose();
  }
  // Gives the result of the image call; that of the config call is not looked at. The page is
  // named by its path, so the data pointer is null and the size 0. The height set here is the 3300
  // the device logs with DownloadPage.
  HRESULT SendPage(const std::u16string& wsPage) {
    FaxPageConfig config;
    config.m_nHeight = 3300;
    config.m_nWidth = 2528;
    config.m_nHorizontalDPI = config.m_nVerticalDPI = 200;
    m_job->SendFaxPageConfig(u"", &config);
    return m_job->SendFaxPageImage(wsPage, nullptr, 0);
  }

  std::string m_address;
  std::unique_ptr<CSoapDevice> m_device;
  ZuIOStack::fakes::CFakeNetworkDevice m_fake;
  CFaxSoapJob* m_job = nullptr;
};

// One job object serves both recipients in turn. BeginJob, DownloadPage and EndJob for each make
// six log lines: the first fax has indexes 0 to 2, the second 3 to 5.
TEST_F(DeviceSoapTest, TwoRecipientsGiveTwoGroup4Faxes) {
  Start();
  const std::string dir = zu::testing::MakeTempDir("pages");
  const std::string page = MakeG4Page(dir);
  // Also stops the test when MakeG4Page gave an empty string.
  ASSERT_GT(page.size(), 1000u);
  std::ofstream(dir + "/page 1.g4", std::ios::binary) << page;
  const std::u16string wsPage = zu::ToWindowsPath(dir + "/page 1.g4");
  // md5sum prints 32 hex digits before the file name; the cut drops the rest.
  const std::string md5 = Shell("md5sum " + Quote(dir + "/page 1.g4")).substr(0, 32);
  std::vector<std::string> ids;
  for (const char16_t* number : {u"5551234", u"5555678"}) {
    m_job->set_FaxTxPhoneNumber(number);
    m_job->set_FaxResolution(2);
    ASSERT_EQ(m_job->StartFax(), S_OK);
    std::u16string wsUri;
    m_job->get_JobUri(wsUri);
    ids.push_back(zu::ToUtf8(wsUri));
    EXPECT_TRUE(std::regex_match(ids.back(), std::regex("^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$")));
    ASSERT_EQ(SendPage(wsPage), S_OK);
    ASSERT_EQ(m_job->EndFax(), S_OK);
  }
  // Reusing the job object must still give a new id with each StartFax.
  EXPECT_NE(ids[0], ids[1]);
  for (int k = 0; k < 2; ++k) {
    const std::string fax = m_device->Out() + "/fax-000" + std::to_string(k + 1);
    const std::string meta = ReadAll(fax + "/fax.json");
    EXPECT_NE(meta.find("\"md5\": \"" + md5 + "\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"jobId\": \"" + ids[k] + "\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"resolution\": \"FINE\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"delay\": 0"), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"speedDial\": 0"), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"dialPrefix\": \"\""), std::string::npos) << meta;
    EXPECT_NE(meta.find(k == 0 ? "\"phoneNumber\": \"5551234\"" : "\"phoneNumber\": \"5555678\""), std::string::npos);
    const std::string info = Shell("tiffinfo " + Quote(fax + "/fax.tif") + " 2>&1");
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: 2528 Image Length: 3300"), std::string::npos) << info;
    // Starts at -1 so that a shell that could not be started fails the check below instead of
    // passing as 0.
    int status = -1;
    // The order of the redirections matters: stderr goes to the pipe first, then the decoded image
    // is thrown away. tifftopnm has to decode the page, so this tests the stored data and not just
    // its tags.
    Shell("tifftopnm " + Quote(fax + "/fax.tif") + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 0);
  }
  // Every call is a POST to "/" with an empty SOAPAction; BeginJob has no header, the others the job's.
  const auto log = m_device->SoapLog();
  // Has to be fatal, since the lines below index into log.
  ASSERT_EQ(log.size(), 6u);
  for (const auto& line : log) EXPECT_NE(line.find("\"SOAPAction\": \"\""), std::string::npos) << line;
  EXPECT_NE(log[0].find("\"uri\": \"BeginJob\""), std::string::npos);
  EXPECT_NE(log[0].find("\"headerJobId\": null"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("\"headerJobId\": \"" + ids[0] + "\""), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("\"uri\": \"EndJob\""), std::string::npos);
  EXPECT_NE(log[2].find("\"headerJobId\": \"" + ids[0] + "\""), std::string::npos) << log[2];
  // As the device's runtime saw them: POST /; only DownloadPage is DIME, its one record "image/g4fax" without an
  // identifier and of the page's size; EndJob names the job in its body too.
  for (const auto& line : log) {
    EXPECT_NE(line.find("\"post\": true, \"path\": \"/\""), std::string::npos) << line;
    // Hides the outer page, the strip's bytes, inside this loop; the size check after the loop
    // uses the outer one again.
    const bool page = line.find("\"uri\": \"DownloadPage\"") != std::string::npos;
    EXPECT_NE(line.find(page ? "\"dime\": true" : "\"dime\": false"), std::string::npos) << line;
  }
  // Matching the closing bracket and the height in one string proves that there is exactly one
  // attachment and that the height belongs to the same call.
  EXPECT_NE(log[1].find("\"attachments\": [{\"type\": \"image/g4fax\", \"id\": null, \"size\": " +
                        std::to_string(page.size()) + "}], \"height\": 3300"),
            std::string::npos)
      << log[1];
  EXPECT_NE(log[0].find("\"attachments\": []"), std::string::npos) << log[0];
  EXPECT_NE(log[2].find("\"jobId\": \"" + ids[0] + "\""), std::string::npos) << log[2];
}

// The rule applies once, so the first StartFax gets the fault as E_ACCESSDENIED and the second
// succeeds on the same job object.
TEST_F(DeviceSoapTest, BusyDeviceAndACancelledJob) {
  Start(R"({"rules": [{"name": "busy", "method": "SOAP", "uri": "BeginJob", "times": 1, "soap_fault": "Device busy"}]})");
  m_job->set_FaxTxPhoneNumber(u"5551234");
  EXPECT_EQ(m_job->StartFax(), E_ACCESSDENIED);
  ASSERT_EQ(m_job->StartFax(), S_OK);
  const std::string dir = zu::testing::MakeTempDir("pages");
  std::ofstream(dir + "/p.g4", std::ios::binary) << MakeG4Page(dir);
  ASSERT_EQ(SendPage(zu::ToWindowsPath(dir + "/p.g4")), S_OK);
  std::u16string wsUri;
  m_job->get_JobUri(wsUri);
  EXPECT_EQ(m_job->CancelFax(), S_OK);
  const auto log = m_device->SoapLog();
  // The refused BeginJob, the accepted one, DownloadPage and CancelJob make four, so the cancel is
  // at index 3.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NE(log[0].find("\"fault\": \"Device busy\""), std::string::npos) << log[0];
  EXPECT_NE(log[3].find("\"uri\": \"CancelJob\""), std::string::npos) << log[3];
  EXPECT_NE(log[3].find("\"headerJobId\": \"" + zu::ToUtf8(wsUri) + "\""), std::string::npos) << log[3];
  // The accepted job is stored as fax-0001: the refused BeginJob before it used up no number.
  EXPECT_NE(ReadAll(m_device->Out() + "/fax-0001/fax.json").find("\"result\": \"stop\""), std::string::npos);
}

// The same device reached over USB: zu-usb plugs a composite device into the device tree whose SOAP fax
// function (type 11) carries the bytes to the SOAP side on :8295.
constexpr const char16_t* kSoapFaxPath =
    u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_02#7&aaaa&0&0002#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// Chains two processes under the job: zu-usb presents the USB device and passes its traffic to the
// emulator. TearDown takes them down from the top, the job first, while the USB device it points
// to still exists.
class UsbSoapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_job) m_job->Dispose();
    // Guards the case where Plug never started the process: kill with the initial -1 would signal
    // every process the user may signal. waitpid then reaps the child.
    if (m_usbPid > 0) {
      kill(m_usbPid, SIGTERM);
      waitpid(m_usbPid, nullptr, 0);
      close(m_usbOut);
    }
  }
  // The device emulator with its SOAP side, zu-usb with the fixture, and the USB device it puts in the tree.
  void Plug(const std::string& fixture, const std::string& script = "") {
    m_address = zu::testing::TestLoopbackAddress();
    m_device = std::make_unique<CSoapDevice>(m_address, script);
    m_log = zu::testing::MakeTempDir("usb") + "/usb.log";
    // zu-usb is given this address on its command line, so the emulator has to be created first.
    const std::string hostPort = m_device->HostPort();
    m_usbPid =
        ZuIOStack::peers::Spawn({zu::testing::BinaryDir() + "/sim/usb/zu-usb", "--device",
                                 std::string(ZU_USB_FIXTURES) + "/" + fixture, "--http", hostPort, "--log", m_log},
                                &m_usbOut);
    // Blocks until zu-usb has written a full line, or closed its output, in which case the check
    // for "ready " fails. Waiting here keeps the device manager from looking at the tree before
    // the device is in it.
    std::string line;
    char c;
    while (read(m_usbOut, &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
    ASSERT_EQ(m_usbDevice.Init(u"SN", nullptr, true), S_OK);
  }
  // Matches at the start of the line. Prefixes end in a space so that "write 1 " does not also
  // match an interface 10.
  std::vector<std::string> UsbLog(const std::string& prefix) const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  std::string m_address, m_log;
  std::unique_ptr<CSoapDevice> m_device;
  pid_t m_usbPid = -1;
  int m_usbOut = -1;
  ZuDeviceManager::CUSBDevice m_usbDevice;
  CFaxSoapJob* m_job = nullptr;
};

TEST_F(UsbSoapTest, TwoRecipientsOverTheSoapFaxFunction) {
  Plug("corvo-soap-usb.ini");
  ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
  ASSERT_EQ(m_usbDevice.GetFunction(ZuDeviceManager::kFunctionLaserFax, &pFunction), S_OK);
  EXPECT_EQ(pFunction->GetAddress(), kSoapFaxPath);
  m_job = new CFaxSoapJob(&m_usbDevice);
  m_job->AddRef();
  ASSERT_EQ(m_job->Initialize(nullptr, nullptr, nullptr), S_OK);
  ZuFaxSoap::CCorvoSoapWrapper* pClient = m_job->GetSoapClient();
  EXPECT_EQ(pClient->GetReadTimeOut(), 180);
  EXPECT_EQ(pClient->GetWriteTimeOut(), 180);
  EXPECT_EQ(pClient->GetWaitTimeOut(), 180);
  const std::string dir = zu::testing::MakeTempDir("pages");
  std::ofstream(dir + "/page 1.g4", std::ios::binary) << MakeG4Page(dir);
  const std::string md5 = Shell("md5sum " + Quote(dir + "/page 1.g4")).substr(0, 32);
  // The width is left at its default, and the checks below do not look at the image's dimensions.
  FaxPageConfig config;
  config.m_nHeight = 3300;
  config.m_nHorizontalDPI = config.m_nVerticalDPI = 200;
  // The first BeginJob goes over a connection that is not open yet.
  for (const char16_t* number : {u"5551234", u"5555678"}) {
    m_job->set_FaxTxPhoneNumber(number);
    m_job->set_FaxResolution(2);
    ASSERT_EQ(m_job->StartFax(), S_OK);
    m_job->SendFaxPageConfig(u"", &config);
    ASSERT_EQ(m_job->SendFaxPageImage(zu::ToWindowsPath(dir + "/page 1.g4"), nullptr, 0), S_OK);
    ASSERT_EQ(m_job->EndFax(), S_OK);
  }
  for (const char* fax : {"/fax-0001", "/fax-0002"}) {
    const std::string meta = ReadAll(m_device->Out() + fax + "/fax.json");
    EXPECT_NE(meta.find("\"md5\": \"" + md5 + "\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"resolution\": \"FINE\""), std::string::npos) << meta;
    const std::string info = Shell("tiffinfo " + Quote(m_device->Out() + fax + "/fax.tif") + " 2>&1");
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  }
  // Two recipients with three calls each, as over the network.
  EXPECT_EQ(m_device->SoapLog().size(), 6u);
  // Every transfer went over the SOAP fax function's interface (index 3 of the fixture).
  EXPECT_FALSE(UsbLog("write 3 ").empty());
  EXPECT_FALSE(UsbLog("read 3 ").empty());
  for (const char* other : {"write 0 ", "write 1 ", "write 2 "}) EXPECT_TRUE(UsbLog(other).empty()) << other;
  // An address with a port keeps only its text before ":"; the job's connection type decides.
  EXPECT_EQ(m_job->set_DeviceAddress(u"\\\\?\\usb#other:8295"), S_OK);
  EXPECT_EQ(pClient->GetEndpoint(), "http://\\\\?\\usb#other:8295");
  // 1 is S_FALSE, which SUCCEEDED accepts, so a caller has to compare with S_OK to notice an empty
  // address.
  EXPECT_EQ(m_job->set_DeviceAddress(u""), 1);
}

// A USB device without the SOAP fax function: the job is refused, also through the factory, before any traffic.
TEST_F(UsbSoapTest, ADeviceWithoutTheSoapFaxFunction) {
  Plug("corvo-usb.ini");
  ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
  EXPECT_NE(m_usbDevice.GetFunction(ZuDeviceManager::kFunctionLaserFax, &pFunction), S_OK);
  m_job = new CFaxSoapJob(&m_usbDevice);
  m_job->AddRef();
  EXPECT_EQ(m_job->Initialize(nullptr, nullptr, nullptr), ZU_E_SOAP_NO_FAX_FUNCTION);
  IFaxJobFactory* pFactory = Create_VEDRA_Fax_JobFactory(&m_usbDevice);
  ASSERT_NE(pFactory, nullptr);
  // A non-null start value, never dereferenced, shows that the failing CreateFaxJob sets the
  // pointer to null itself.
  IFaxJob* pJob = reinterpret_cast<IFaxJob*>(1);
  EXPECT_EQ(pFactory->CreateFaxJob(&pJob, kFaxJobSoap), ZU_E_SOAP_NO_FAX_FUNCTION);
  EXPECT_EQ(pJob, nullptr);
  pFactory->Dispose();
  // Both logs are checked: no SOAP call reached the device, and no USB interface was even opened.
  EXPECT_TRUE(m_device->SoapLog().empty());
  EXPECT_TRUE(UsbLog("open ").empty());
}

}  // namespace
