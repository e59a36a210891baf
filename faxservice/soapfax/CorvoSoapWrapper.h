#pragma once
// The client of the device's SOAP fax service. The runtime never opens a socket of its own: its transport
// callbacks read and write the system's device connection (network or USB), so the service works over both.
#include <map>
#include <string>

#include "faxservice/soapfax/SoapAnswerIntake.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

struct soap;
struct Fax__Ticket;
struct SOAP_ENV__Header;

namespace ZuIOStack {
class IDeviceConnection;
class IHTTPClient;
}  // namespace ZuIOStack

namespace ZuFaxSoap {

constexpr HRESULT ZU_E_SOAP_DEVICE_BUSY = static_cast<HRESULT>(0x83E8C6B7);
constexpr HRESULT ZU_E_SOAP_NO_TICKET = static_cast<HRESULT>(0x83E8C6BA);
constexpr HRESULT ZU_E_SOAP_NO_JOB = static_cast<HRESULT>(0x83E8C6BB);
constexpr HRESULT ZU_E_SOAP_CANCEL_FAILED = static_cast<HRESULT>(0x83E8C6BC);
constexpr HRESULT ZU_E_SOAP_END_FAILED = static_cast<HRESULT>(0x83E8C6BD);
constexpr HRESULT ZU_E_SOAP_BEGIN_FAILED = static_cast<HRESULT>(0x83E8C6BE);
constexpr HRESULT ZU_E_SOAP_PAGE_FAILED = static_cast<HRESULT>(0x83E8C6BF);
constexpr HRESULT ZU_E_SOAP_ATTACHMENT = static_cast<HRESULT>(0x83E8C6C0);
constexpr HRESULT ZU_E_SOAP_CONTEXT = static_cast<HRESULT>(0x83E8C6C2);
constexpr HRESULT ZU_E_SOAP_NO_NUMBER = static_cast<HRESULT>(0x83E8C6C3);
constexpr HRESULT ZU_E_SOAP_ATTACHMENT_STATE = static_cast<HRESULT>(0x83E8C6FF);

constexpr int kSoapFaxPort = 8295;
constexpr int kDefaultTimeoutSeconds = 90;
constexpr int kUsbTimeoutSeconds = 180;
// Connection types of SetHttpClient.
constexpr int kSoapConnectionUsb = 1;
constexpr int kSoapConnectionNetwork = 2;

// One page file while it is streamed as an attachment.
struct FaxPageStream {
  HANDLE hFile = INVALID_HANDLE_VALUE;
  bool bFailed = false;
};

class CCorvoSoapWrapper {
 public:
  CCorvoSoapWrapper();
  CCorvoSoapWrapper(const CCorvoSoapWrapper&) = delete;
  CCorvoSoapWrapper& operator=(const CCorvoSoapWrapper&) = delete;
  virtual ~CCorvoSoapWrapper();

  void SetIp(const std::u16string& wsAddress);
  void SetHttpClient(ZuIOStack::IHTTPClient* pClient, int nConnectionType);
  void SetFaxNumber(const std::u16string& wsNumber);
  void SetFaxResolution(DWORD dwResolution);
  HRESULT InitSoap();
  void DeInitSoap();
  HRESULT BeginJob();
  HRESULT DownloadPage(const std::u16string& wsPagePath, DWORD dwHeight);
  HRESULT EndJob();
  HRESULT CancelJob();
  // Left unchanged without a ticket.
  void GetJobUid(std::u16string& wsJobId);

  void SetReadTimeOut(int nSeconds);
  void SetWaitTimeOut(int nSeconds);
  void SetWriteTimeOut(int nSeconds);

  // Used by the runtime's callbacks.
  // bOpen false: the connection as it is. Only connecting opens it: a device that closes after its answer
  // leaves the answer to be read from the connection it came on, not from a new one.
  ZuIOStack::IDeviceConnection* GetDeviceConnection(bool bOpen = true);
  FaxPageStream* GetFileStream();
  void PageAttachmentClosed() { ++m_dwCompletedAttachments; }
  // A request goes out: the bytes that come next are its answer.
  void ExpectAnswer() { m_Intake.Reset(); }
  // False when the answer is refused; the runtime then sees its end.
  bool TakeAnswerBytes(const char* pBytes, size_t cb);
  // Why the last answer was refused; empty when it was not.
  const std::string& GetAnswerRefusal() const { return m_Intake.Refusal(); }
  const std::u16string& GetAddress() const { return m_wsAddress; }

  // For tests and traces.
  const std::string& GetEndpoint() const { return m_sEndpoint; }
  struct soap* GetSoap() const { return m_pSoap; }
  int GetReadTimeOut() const { return m_nRecvTimeout; }
  int GetWriteTimeOut() const { return m_nSendTimeout; }
  int GetWaitTimeOut() const { return m_nConnectTimeout; }

 protected:
  HRESULT PopulateTicket();
  HRESULT CreateJobUID();
  HRESULT SetDimeAttachment(size_t cbSize);
  void ClearAttachment();
  // The connections the transport uses; tests give their own.
  virtual ZuIOStack::IDeviceConnection* NewNetworkConnection();
  virtual ZuIOStack::IDeviceConnection* NewUsbConnection();

 private:
  void FreeTicket();
  void ClosePage(DWORD dwPage);

  struct soap* m_pSoap = nullptr;
  Fax__Ticket* m_pTicket = nullptr;
  SOAP_ENV__Header* m_pHeader = nullptr;
  std::u16string m_wsFaxNumber;
  std::u16string m_wsDialPrefix;
  std::u16string m_wsAddress;
  std::string m_sEndpoint;
  DWORD m_dwResolution = 0;
  DWORD m_dwDelay = 0;
  DWORD m_dwSpeedDial = 0;
  int m_nRecvTimeout = kDefaultTimeoutSeconds;
  int m_nSendTimeout = kDefaultTimeoutSeconds;
  int m_nConnectTimeout = kDefaultTimeoutSeconds;
  DWORD m_dwPageCounter = 0;
  // Attachments closed by the runtime: the number of the page in transfer (pages go one at a time).
  DWORD m_dwCompletedAttachments = 0;
  std::map<DWORD, FaxPageStream> m_PageStreams;
  ZuIOStack::IHTTPClient* m_pHttpClient = nullptr;
  int m_nConnectionType = 0;
  ZuIOStack::IDeviceConnection* m_pUsbConnection = nullptr;
  ZuIOStack::IDeviceConnection* m_pNetworkConnection = nullptr;
  CSoapAnswerIntake m_Intake;
};

}  // namespace ZuFaxSoap
