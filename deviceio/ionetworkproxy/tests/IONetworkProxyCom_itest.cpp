// The communication-server connection: without a server (the Linux default) it falls back to the in-process
// transports; with the stand-in server (sim/commserver, registered under HKEY_CLASSES_ROOT) every operation goes
// through the records. Devices are the device emulator (sim/device) and one-shot loopback peers.
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>
#include <thread>

#include "deviceio/IONetwork/IONetwork.h"
#include "deviceio/IONetwork/IOSecure.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/Peers.h"
#include "platform/testing/TestRoot.h"

namespace ZuIOStack {
namespace {

// Differs from the server's built-in class identifier, so only a configured name or identifier
// leads to the test server.
DEFINE_GUID(CLSID_TestCommServer, 0x7B4E0C1F, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00, 0x02);
constexpr const char16_t* kProduct = u"C:\\Program Files\\Corvo\\ProxyTest";
constexpr const char16_t* kProgId = u"Zu.CommServer.1";

// The client's renewals and redirections make the connection under test, as the factory's maker does in the product.
IDeviceConnection* MakeProxyConnection(bool bSecure) { return new (std::nothrow) CIONetworkProxyCom(bSecure); }
// The comma expression calls the setter during static initialisation, before any test runs, and
// leaves true as the value to store.
const bool g_bMakerFilled = (SetNetworkConnectionMaker(&MakeProxyConnection), true);

// A peer process whose first line of output tells where it listens; killed when the object goes.
class LinePeer {
 public:
  // Blocks until the peer has printed a full line or closed its output, so a finished constructor
  // means the peer is already listening. A peer that dies without printing leaves the line empty,
  // and then Port() is empty too; the emulator tests assert on that.
  explicit LinePeer(const std::vector<std::string>& args) {
    m_pid = peers::Spawn(args, &m_fd);
    char c;
    while (read(m_fd, &c, 1) == 1 && c != '\n') m_line += c;
  }
  // The peers do not end by themselves in good time, so they are killed; waitpid then collects the
  // process so that no zombie stays behind.
  ~LinePeer() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  // The port: the text after the line's last colon, or the whole line.
  std::string Port() const { return m_line.substr(m_line.rfind(':') + 1); }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_line;
};

// The device emulator on its own loopback address ("ready http://ADDRESS:PORT").
class DeviceEmulator : public LinePeer {
 public:
  // Port 0 lets the system choose a free port, which the test reads from the ready line.
  explicit DeviceEmulator(const std::string& address)
      : LinePeer({"python3", ZU_DEVICE_EMULATOR, "--address", address, "--port", "0", "--model", "xml", "--out",
                  zu::testing::Root() + "/device-out"}) {}
};

// A python3 peer that answers its first connection with `count` bytes of `fill` and keeps it open.
class OneShotPeer : public LinePeer {
 public:
  // The port is printed after listen, so a client can connect as soon as the constructor returns.
  // The long sleep keeps the socket open: a read that asks for more than `count` bytes meets a
  // silent peer, not a closed connection.
  OneShotPeer(const char* address, size_t count, char fill)
      : LinePeer({"python3", "-c",
                  std::string("import socket,time\ns=socket.socket()\ns.bind(('") + address +
                      "',0))\ns.listen(1)\nprint(s.getsockname()[1],flush=True)\nc,_=s.accept()\nc.sendall(b'" +
                      fill + "'*" + std::to_string(count) + ")\ntime.sleep(600)\n"}) {}
};

// Gives each test a fresh configuration state and an initialised COM apartment. A test that wants
// the server calls UseServer before it initialises a connection; one that does not gets the
// fallback.
class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The cached configuration is dropped before the product folder is set, and the folder must
    // exist before SetLinkwright can write the configuration file in it.
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(kProduct);
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(kProduct), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // A failed ASSERT in this helper leaves only the helper; the test itself goes on.
  static void SetLinkwright(const char16_t* pszKey, const std::u16string& wsValue) {
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CSxSConfig::GetConfigFilePath()));
    ASSERT_TRUE(ini.WriteString(u"Linkwright", pszKey, wsValue));
  }
  static void RegisterServer() {
    std::u16string path = zu::ToWindowsPath(zu::testing::BinaryDir() + "/sim/commserver/ZuCommServer.so");
    // Cuts the three characters of ".so" and adds ".dll", so the registry holds a Windows-style
    // path ending in ZuCommServer.dll.
    path = path.substr(0, path.size() - 3) + u".dll";
    ASSERT_EQ(zu::com::RegisterInprocServerKeys(CLSID_TestCommServer, path, kProgId), 0);
  }
  static void Script(const std::string& json) {
    const std::string dir = zu::testing::Root() + "/c/ZuStandIns/CommServer";
    std::filesystem::create_directories(dir);
    // Opening the stream truncates the file, so each call replaces the earlier script.
    std::ofstream(dir + "/script.json") << json;
  }
  // Returns the whole log so far, not just the part since the last call. A missing log gives an
  // empty string, so a search in it fails the expectation and does not crash.
  static std::string Trace() {
    std::ifstream in(zu::testing::Root() + "/c/ZuStandIns/CommServer/trace.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The server by ProgID, with the script given.
  void UseServer(const std::string& script) {
    RegisterServer();
    SetLinkwright(u"CommunicationObj", kProgId);
    Script(script);
  }
};

std::u16string W(const std::string& s) { return zu::ToUtf16(s); }

// Five different values are set before Initialize, so a time-out that is lost or swapped on the
// way to the fallback shows up. The request at the end proves that the fallback really carries
// traffic.
TEST_F(ProxyTest, WithoutServerFallsBackWithTheTimeOuts) {
  DeviceEmulator device("127.0.0.41");
  ASSERT_FALSE(device.Port().empty());
  IDeviceConnection* pConnection = new CIONetworkProxyCom(false);
  auto* pProxy = dynamic_cast<CIONetworkProxyCom*>(pConnection);
  ASSERT_NE(pProxy, nullptr);
  pProxy->SetOpenTimeout(1111);
  pProxy->SetReadTimeout(2222);
  pProxy->SetWriteTimeout(3333);
  pProxy->SetReadWaitInterval(44);
  pProxy->SetWriteWaitInterval(55);
  ASSERT_EQ(pProxy->Initialize(W("127.0.0.41:" + device.Port()).c_str()), 0);
  pProxy->AddRef();
  IDeviceConnection* pFallback = pProxy->GetFallback();
  // The pair of casts pins down the plain socket connection: it must be a CIONetwork but not the
  // secure kind.
  ASSERT_NE(dynamic_cast<CIONetwork*>(pFallback), nullptr);
  EXPECT_EQ(dynamic_cast<CIOSecureNetwork*>(pFallback), nullptr);
  EXPECT_EQ(pFallback->GetOpenTimeout(), 1111u);
  EXPECT_EQ(pFallback->GetReadTimeout(), 2222u);
  EXPECT_EQ(pFallback->GetWriteTimeout(), 3333u);
  EXPECT_EQ(pFallback->GetReadWaitInterval(), 44u);
  EXPECT_EQ(pFallback->GetWriteWaitInterval(), 55u);
  IHTTPClient* pClient = CHTTPClientFactory::CreateHTTPClient(pProxy);
  ASSERT_NE(pClient, nullptr);
  ASSERT_EQ(pClient->Navigate(u"/DevMgmt/DiscoveryTree.xml", kHttpGet, nullptr), 0);
  EXPECT_EQ(pClient->GetStatusCode(), 200u);
  EXPECT_GT(pClient->GetContentLength(), 0u);
  pClient->Dispose();
  pProxy->Dispose();

  // Secure: HTTPS; an address with the SOAP port keeps it.
  CIONetworkProxyCom secure(true);
  ASSERT_EQ(secure.Initialize(u"127.0.0.41:8295"), 0);
  EXPECT_NE(dynamic_cast<CIOSecureNetwork*>(secure.GetFallback()), nullptr);
  EXPECT_EQ(std::u16string(secure.GetPort()), u"8295");
  EXPECT_EQ(std::u16string(secure.GetFallback()->GetPort()), u"8295");
  CIONetworkProxyCom bare(true);
  ASSERT_EQ(bare.Initialize(u"127.0.0.41"), 0);
  // An address without a port gets the HTTPS default on a secure connection.
  EXPECT_EQ(std::u16string(bare.GetPort()), u"443");
  // An empty address is refused even though this connection was initialised successfully just
  // before.
  EXPECT_EQ(bare.Initialize(u""), IOError_Fail);
}

TEST_F(ProxyTest, ServerByProgIdReportsItsAddressAndBoundsReads) {
  OneShotPeer peer("127.0.0.42", 60, 'x');
  UseServer(R"({"device": "127.0.0.42:)" + peer.Port() + R"("})");
  CIONetworkProxyCom connection(false);
  // Initialize does not connect: this address has no peer in the test, yet the result is 0.
  ASSERT_EQ(connection.Initialize(u"127.0.0.99:1"), 0);
  EXPECT_TRUE(connection.IsServerStarted());
  EXPECT_EQ(connection.GetFallback(), nullptr);
  // The server chooses the address it reaches; this one gives the connection's own, so name the device instead.
  CIONetworkProxyCom byDevice(false);
  ZuDeviceManager::CNetworkDevice device;
  // The device is described by address, model and serial number; the trace check below looks for
  // the serial number to show that it reached the server.
  ASSERT_EQ(device.InitFromIP(u"127.0.0.42", u"Model Z 100", u"CN42"), S_OK);
  ASSERT_EQ(byDevice.Initialize(&device, {1, 2, 4}), 0);
  EXPECT_EQ(std::u16string(byDevice.GetAddress()), u"") << "the server finds the device itself";
  ASSERT_EQ(byDevice.Open(nullptr), 0);
  // Address and port were empty or unknown until Open, which takes over what the server reports it
  // connected to.
  EXPECT_EQ(std::u16string(byDevice.GetAddress()), u"127.0.0.42");
  EXPECT_EQ(std::u16string(byDevice.GetPort()), W(peer.Port()));
  EXPECT_TRUE(byDevice.IsOpen());
  unsigned char buffer[100];
  DWORD ulRead = 0;
  // The peer sent 60 bytes, so a read of up to 100 succeeds with 60, and index 59 is the last byte
  // filled.
  ASSERT_EQ(byDevice.Read(buffer, 100, &ulRead, nullptr), 0);
  EXPECT_EQ(ulRead, 60u);
  EXPECT_EQ(buffer[59], 'x');
  DWORD ulWritten = 0;
  // The peer never reads, so this checks the result and the count that come back through the
  // server, not the delivery.
  EXPECT_EQ(byDevice.Write(reinterpret_cast<const unsigned char*>("ping"), 4, &ulWritten, nullptr), 0);
  EXPECT_EQ(ulWritten, 4u);
  EXPECT_EQ(byDevice.Close(), 0);
  EXPECT_FALSE(byDevice.IsHTTPCapable());
  const std::string trace = Trace();
  EXPECT_NE(trace.find("serial=CN42 http=1 secure=0"), std::string::npos) << trace;
  // The record size is the fixed 96 bytes plus the 100 asked for, hence 196. The time-out of 30000
  // is the default, since the test sets none.
  EXPECT_NE(trace.find("Read size=196 timeout=30000 wait=1000 count=100"), std::string::npos) << trace;
}

// The script makes the server overstate its counts: 60 bytes arrive but 1060 are reported read,
// and 2 bytes written are reported as 3. Both must be rejected, or the caller would trust bytes
// that were never there.
TEST_F(ProxyTest, ServerAnswersThatDoNotAddUpFailCleanly) {
  OneShotPeer peer("127.0.0.43", 60, 'y');
  UseServer(R"({"device": "127.0.0.43:)" + peer.Port() + R"(", "readCountExtra": 1000, "writeCountExtra": 1})");
  ZuDeviceManager::CNetworkDevice device;
  ASSERT_EQ(device.InitFromIP(u"127.0.0.43", u"Model Z 100", u"CN43"), S_OK);
  CIONetworkProxyCom connection(false);
  // More service types than the record carries: the first 15 go.
  ASSERT_EQ(connection.Initialize(&device, std::vector<DWORD>(16, 1)), 0);
  // The " host=" right after the fifteenth entry proves that the sixteenth was dropped and did not
  // spill into the next field.
  EXPECT_NE(Trace().find("types=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 host="), std::string::npos) << Trace();
  ASSERT_EQ(connection.Open(nullptr), 0);
  unsigned char buffer[100];
  // The 7 is a marker: finding 0 afterwards shows that the failing Read itself reset the count.
  DWORD ulRead = 7;
  EXPECT_EQ(connection.Read(buffer, 100, &ulRead, nullptr), IOError_Fail) << "a count above what came";
  EXPECT_EQ(ulRead, 0u);
  DWORD ulWritten = 7;
  EXPECT_EQ(connection.Write(reinterpret_cast<const unsigned char*>("ab"), 2, &ulWritten, nullptr), IOError_Fail);
  // Adding the fixed 96 bytes wraps in 32 bits: 0xFFFFFFF0 + 96 gives 80, less than the fixed part
  // alone. The size must be refused before a record is made.
  EXPECT_EQ(connection.Read(buffer, 0xFFFFFFF0u, &ulRead, nullptr), IOError_Fail) << "a size no record can hold";
}

TEST_F(ProxyTest, ReadWithoutArrayAndFailingMethods) {
  OneShotPeer peer("127.0.0.44", 10, 'z');
  UseServer(R"({"device": "127.0.0.44:)" + peer.Port() + R"(", "readWithoutArray": true, "fail": ["Close", "IsOpen"]})");
  ZuDeviceManager::CNetworkDevice device;
  ASSERT_EQ(device.InitFromIP(u"127.0.0.44", u"Model Z 100", u"CN44"), S_OK);
  CIONetworkProxyCom connection(false);
  ASSERT_EQ(connection.Initialize(&device, {1}), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  unsigned char buffer[20];
  DWORD ulRead = 0;
  // A read that succeeds on the server but brings no byte array is still a failure for the caller.
  EXPECT_EQ(connection.Read(buffer, 20, &ulRead, nullptr), IOError_Fail);
  EXPECT_EQ(connection.Close(), IOError_Fail);
  // IsOpen returns a bool, so a failing server call has to come out as "not open".
  EXPECT_FALSE(connection.IsOpen());
}

// The fallback is for a server that cannot be created. One that exists but refuses its
// initialisation is an error, so the connection ends with neither a server nor a fallback.
TEST_F(ProxyTest, FailingInitializeSocketServerDoesNotFallBack) {
  UseServer(R"({"fail": ["InitializeSocketServer"]})");
  CIONetworkProxyCom connection(false);
  EXPECT_EQ(connection.Initialize(u"127.0.0.45:80"), IOError_Fail);
  EXPECT_EQ(connection.GetFallback(), nullptr);
  EXPECT_FALSE(connection.IsServerStarted());
}

TEST_F(ProxyTest, ClassIdentifierAndPortMonitorKey) {
  RegisterServer();
  Script("{}");
  // The ordinary key names a server that does not exist, so reading it by mistake would not start
  // the server and the last expectation would fail.
  SetLinkwright(u"CommunicationObj", u"Zu.NoSuchServer");
  // A GUID in braces has 38 characters; the 39th holds the terminating null. This test thus also
  // covers a class identifier given in place of a ProgID.
  OLECHAR text[39];
  StringFromGUID2(CLSID_TestCommServer, text, 39);
  SetLinkwright(u"PortMonitorCommunicationObj", text);
  CIONetworkProxyCom::SetPortMonitorMode();
  CIONetworkProxyCom connection(false);
  ASSERT_EQ(connection.Initialize(u"127.0.0.46:80"), 0);
  EXPECT_TRUE(connection.IsServerStarted()) << "only PortMonitorCommunicationObj is read";
}

// The callbacks of one request, recorded.
std::string g_sent;
std::string g_status;
std::string g_content;
// The sent and status texts are replaced on each call, so the last one stays; OnContent appends
// instead, because content may come in several pieces.
void OnSent(const unsigned char* p, DWORD n, void*) { g_sent.assign(reinterpret_cast<const char*>(p), n); }
void OnStatus(const unsigned char* p, DWORD n, void*) { g_status.assign(reinterpret_cast<const char*>(p), n); }
bool OnContent(const SContentBuffer* piece, void*) {
  // Takes ulUsed bytes, not ulSize, since a piece may be only partly filled.
  g_content.append(reinterpret_cast<const char*>(piece->pBuffer), piece->ulUsed);
  return true;
}

// Sends a GET with all three callbacks and then a PUT with a body over the same connection and
// client, and checks the results in the client, in the callbacks and in the server's trace.
TEST_F(ProxyTest, HttpCapableServerNavigatesThroughTheRecords) {
  DeviceEmulator device("127.0.0.47");
  ASSERT_FALSE(device.Port().empty());
  UseServer(R"({"httpCapable": true})");
  IDeviceConnection* pConnection = new CIONetworkProxyCom(false);
  ASSERT_EQ(pConnection->Initialize(W("127.0.0.47:" + device.Port()).c_str()), 0);
  pConnection->AddRef();
  // Checked first because the rest of the test depends on the server taking whole requests through
  // its Navigate method.
  ASSERT_TRUE(pConnection->IsHTTPCapable());
  auto* pClient = static_cast<CHTTPClient*>(CHTTPClientFactory::CreateHTTPClient(pConnection));
  pClient->SetUserName(u"admin");
  pClient->SetPassword(u"s3cret-word");
  CHTTPNavigateParams get;
  get.SetURI(u"/DevMgmt/DiscoveryTree.xml");
  get.SetHTTPRequestMethod(kHttpGet);
  get.SetAuthScheme(1);
  get.SetSendStatusCallback(&OnSent);
  get.SetReadStatusCallback(&OnStatus);
  get.SetReadContentCallback(&OnContent);
  ASSERT_EQ(pClient->Navigate(&get, nullptr), 0);
  EXPECT_EQ(pClient->GetStatusCode(), 200u);
  EXPECT_NE(std::u16string(pClient->GetContentType()).find(u"xml"), std::u16string::npos);
  EXPECT_GT(pClient->GetContentLength(), 0u);
  EXPECT_EQ(g_sent, "GET /DevMgmt/DiscoveryTree.xml HTTP/1.1") << "bounded by the text's own length";
  EXPECT_EQ(g_status.rfind("HTTP/1.", 0), 0u) << g_status;
  // The pieces together must equal the content the client holds, so none was lost or delivered
  // twice.
  EXPECT_EQ(g_content.size(), pClient->GetContentLength());

  CHTTPNavigateParams put;
  const std::string body = "<x/>";
  put.SetURI(u"/DevMgmt/Unknown.xml");
  put.SetHTTPRequestMethod(kHttpPut);
  // The cast hands over the string's own bytes, so `body` has to live until Navigate has returned.
  put.SetData(reinterpret_cast<const unsigned char*>(body.data()));
  put.SetDataLength(static_cast<DWORD>(body.size()), false);
  put.SetDataType(u"text/xml");
  ASSERT_EQ(pClient->Navigate(&put, nullptr), 0);
  // The path is unknown to the device, so only the arrival of some status is required, not a
  // particular one.
  EXPECT_NE(pClient->GetStatusCode(), 0u);

  const std::string trace = Trace();
  EXPECT_NE(trace.find("Navigate uri=/DevMgmt/DiscoveryTree.xml user=admin password=*** method=0"),
            std::string::npos) << trace;
  // The body "<x/>" has 4 bytes, and both the announced length and the array that arrived must say
  // so.
  EXPECT_NE(trace.find("method=1 type=text/xml length=4 omit=0 body=4"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Authorization: ***"), std::string::npos) << trace;
  // The trace is searched for the secret itself as well as for its mask, since a masked field does
  // not prove that no other field shows it.
  EXPECT_EQ(trace.find("s3cret"), std::string::npos) << "no password in the trace";
  EXPECT_EQ(trace.find("YWYupZ89ylIgqfR0"), std::string::npos) << "nor the Basic credentials";
  pClient->Dispose();
  pConnection->Dispose();
}

// Runs the same request against two scripted refusals, each with a new connection and client.
// Values set beforehand serve as markers: any copying back from the records would be free to
// change them.
TEST_F(ProxyTest, NavigateNotOkLeavesParamsAndClientUnchanged) {
  const struct {
    const char* script;
  } cases[] = {{R"({"httpCapable": true, "navigateFalse": true})"}, {R"({"httpCapable": true, "fail": ["Navigate"]})"}};
  for (const auto& c : cases) {
    UseServer(c.script);
    auto* pConnection = new CIONetworkProxyCom(false);
    ASSERT_EQ(pConnection->Initialize(u"127.0.0.48:80"), 0);
    pConnection->AddRef();
    // The client only supplies the record's fields here; Navigate is called on the connection
    // directly, so its own result is what is checked.
    auto* pClient = new CHTTPClient(pConnection);
    pClient->AddRef();
    pClient->SetRoot(u"/root");
    CHTTPNavigateParams params;
    params.SetURI(u"/a.xml");
    params.SetRealm(u"before");
    EXPECT_EQ(pConnection->Navigate(&params, pClient, nullptr), IOError_Fail) << c.script;
    EXPECT_EQ(std::u16string(params.GetURI()), u"/a.xml");
    EXPECT_EQ(std::u16string(params.GetRealm()), u"before");
    EXPECT_EQ(std::u16string(pClient->GetRoot()), u"/root");
    // A status of 0 shows that no server status was copied into the new client.
    EXPECT_EQ(pClient->GetStatusCode(), 0u);
    // Without a client no client record can be built, so the call fails before the server is
    // asked.
    EXPECT_EQ(pConnection->Navigate(&params, nullptr, nullptr), IOError_Fail) << "no client";
    pClient->Dispose();
    pConnection->Dispose();
  }
}

}  // namespace
}  // namespace ZuIOStack
