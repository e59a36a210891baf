#pragma once
// The job controller: the rendering side's object for one print job on the fax queue. It is itself the job's
// settings record; it captures every rendered page into a BMP file of the job's folder, keeps the page records
// in its page store, exchanges the job with the status channel while it sends, and removes the job's files at
// its end. One spooler thread uses it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "faxservice/servicemodellib/FaxService.h"
#include "foundation/utils/DeviceIDUtils.h"
#include "platform/gdi/GdiTypes.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/RecipientAttempt.h"
#include "printpath/faxmanager/RecipientOutcomes.h"
#include "printpath/settings/DovecastSettingsInfo.h"


namespace ZuDeviceModel {
class CServiceModelFactory;
}
namespace ZuUtils {
class CProgressAggregator;
}

namespace ZuFax {

class IFax : public ZuDovecastBusinessLogicLib::CDovecastSettingsInfo {
 public:
  ~IFax() override = default;
  virtual HRESULT StartDocument() = 0;
  virtual HRESULT StartPage(BYTE bLandscape, DWORD nPageKind) = 0;
  virtual HRESULT EndDocument() = 0;
  virtual bool GrowBuffer(DWORD dwAdditional) = 0;
  virtual void FreeBuffer() = 0;
  virtual bool SaveBufferedRasterPage() = 0;
  virtual void CreateOutputFileName(DWORD nPageID, std::u16string& wsFileName) = 0;
  virtual HRESULT AddPagesToImagePipe() = 0;
  virtual HRESULT InitializeOutputCacheLocation() = 0;
  virtual void CancelCurrentJob() = 0;
  virtual DWORD GetCurrentJobNumber() = 0;
  virtual void SetScanLineStride(DWORD dw) = 0;
  virtual DWORD GetScanLineStride() = 0;
  virtual void SetPreviousScanLineStride(DWORD dw) = 0;
  virtual void SetPageWidth(DWORD dw) = 0;
  virtual DWORD GetPageWidth() = 0;
  virtual void SetPreviousPageWidth(DWORD dw) = 0;
  virtual void SetQualityFactor(LONG l) = 0;
  virtual LONG GetQualityFactor() = 0;
  virtual void SetCopies(DWORD dw) = 0;
  virtual void SetColor(bool b) = 0;
};

// The objects of the device's fax service that the end of a document holds.
struct JobObjects;

class CCorvoFax : public IFax {
 public:
  CCorvoFax();
  CCorvoFax(const CCorvoFax&) = delete;
  CCorvoFax& operator=(const CCorvoFax&) = delete;
  ~CCorvoFax() override;

  HRESULT StartDocument() override;
  HRESULT StartPage(BYTE bLandscape, DWORD nPageKind) override;
  // Stores the last page, converts the pages, opens the device's fax service and sends every recipient with
  // retries; returns when all are final, or with the code that ended the job.
  HRESULT EndDocument() override;
  bool GrowBuffer(DWORD dwAdditional) override;
  void FreeBuffer() override;
  bool SaveBufferedRasterPage() override;
  void CreateOutputFileName(DWORD nPageID, std::u16string& wsFileName) override;
  // Adds the record's cover page files, then its scanned files, to the page store.
  HRESULT AddPagesToImagePipe() override;
  HRESULT InitializeOutputCacheLocation() override;
  // Cancels the controller's own spooler job (m_dwJobId); job 0 cancels nothing.
  void CancelCurrentJob() override;
  // The controller's job identifier while the spooler holds that job, else 0.
  DWORD GetCurrentJobNumber() override;
  void SetScanLineStride(DWORD dw) override { m_dwStride = dw; }
  DWORD GetScanLineStride() override { return m_dwStride; }
  void SetPreviousScanLineStride(DWORD dw) override { m_dwPrevStride = dw; }
  void SetPageWidth(DWORD dw) override { m_dwWidth = dw; }
  DWORD GetPageWidth() override { return m_dwWidth; }
  void SetPreviousPageWidth(DWORD dw) override { m_dwPrevWidth = dw; }
  void SetQualityFactor(LONG l) override { m_lQfactor = l; }
  LONG GetQualityFactor() override { return m_lQfactor; }
  void SetCopies(DWORD dw) override { m_dwCopies = dw; }
  void SetColor(bool b) override { m_bColor = b; }

  void ApplyUserSelectedSettings();
  // Exchanges the record with the status channel and applies the user's commands; throws
  // ZuFaxErrors::ErrorCode when the channel does not answer for 10 s or the job is cancelled.
  void SendJobStatusUpdate();
  // Blocks the thread for the time given; the result of a timed wait that nobody ends.
  DWORD Wait(DWORD dwMilliseconds);

  // One attempt for the current recipient; its outcome is the recipient's status. Throws ZuFaxErrors::ErrorCode
  // when the job ends.
  HRESULT SendFaxRecipient(ZuDeviceModel::IFaxJob* pJob);
  HRESULT SendSoapFaxRecipient(ZuDeviceModel::IFaxJob* pJob, ZuDeviceModel::IFaxLogInfo* pLog);
  // Polls the device job until it is ready for the next step (wait kind 0 to 3).
  HRESULT WaitForDeviceReadyState(ZuDeviceModel::IFaxJob* pJob, const std::u16string& wsJobUri, DWORD nKind);
  // The download id of the send entry that is new against the entries taken before the fax; 0 when the
  // current recipient's cancel command ended the search.
  LONGLONG FindFaxDownloadID(ZuDeviceModel::IFaxLogInfo* pLog, const std::vector<ZuDeviceModel::FaxLogEntry>& before,
                             const std::u16string& wsNumber, DWORD dwIntervalMs);
  // While the phone line is unavailable: the log is read again every 5 s until the entry names the fax's
  // download id or shows another result; the download id then known.
  LONGLONG FollowUnavailableLine(ZuDeviceModel::IFaxLogInfo* pLog, const ZuDeviceModel::FaxLogEntry& entry,
                                 LONGLONG llDownloadID);
  // The latest send entry with that download id; E_ABORT when the current recipient's cancel command ended the
  // search.
  HRESULT FindLatestFaxLogEntry(ZuDeviceModel::IFaxLogInfo* pLog, LONGLONG llDownloadID,
                                ZuDeviceModel::FaxLogEntry& entry, DWORD dwIntervalMs);

  // The band capture of the rendering plug-in: appends the band's bytes to the page buffer and sums the page's
  // header (height and image size) over its bands. False when the buffer cannot grow.
  bool AppendBand(const BITMAPINFOHEADER& bmih, const BYTE* pBits, DWORD cbBits);

  CFaxImagePipe& GetImagePipe() { return m_ImagePipe; }
  const std::u16string& GetRenderDir() const { return m_wsRenderDir; }

  BITMAPINFOHEADER m_bmihPage = {};
  bool m_bHeaderCaptured = false;
  BYTE* m_pPageBuffer = nullptr;
  DWORD m_dwPageBufferSize = 0;
  DWORD m_dwPrevStride = 0;
  DWORD m_dwPrevWidth = 0;
  DWORD m_dwStride = 0;
  DWORD m_dwWidth = 0;
  LONG m_lQfactor = 0;
  DWORD m_dwCopies = 0;
  bool m_bColor = false;
  INT m_nCurrentRecipient = -1;
  std::u16string m_wsStationName;
  std::u16string m_wsStationNumber;
  ZuUtils::CZuDeviceID m_DeviceID;
  INT m_nResolution = 0;
  INT m_nPixelDataType = 0;
  INT m_nContrast = 50;
  std::u16string m_wsRenderDir;
  std::u16string m_wsExtraDir;
  CFaxImagePipe m_ImagePipe;

 private:
  void InitializeSourceBuffer();
  // The end of the document in its steps: the page files checked (a failure code ends the document before the
  // device is touched), the pages numbered and set up, the device named, its fax service and the job opened,
  // the station asked (XML), the pages converted, then the recipient loop.
  HRESULT CheckPageFiles();
  void PreparePages();
  HRESULT SetDevice();
  void OpenFaxService(ZuDeviceModel::CServiceModelFactory& factory, ZuUtils::CProgressAggregator& progress,
                      JobObjects& objects);
  bool IsSoapJob() const;
  void CreateJob(JobObjects& objects, bool bSoap);
  // Asks the device for its station every 20 s, its state shown, until it answers.
  void WaitForStation(ZuDeviceModel::IFaxJob* pJob);
  void ConvertPages(bool bSoap);
  // Every recipient not yet final becomes failed and the document ends with 0x83E8C6FF.
  [[noreturn]] void FailService(const char16_t* pszLine);
  // The recipient loop: one attempt at a time, until no recipient is left to send.
  void SendRecipients(JobObjects& objects, bool bSoap);
  // After an attempt: one that did not get going goes again; a failed one waits by the retry schedule, and the
  // failure after the last retry is final.
  static void ScheduleRetry(ZuDovecastBusinessLogicLib::RecipientState& r);
  // The next recipient to try: the recipient loop's choice, except that one whose attempt did not get going goes
  // after the other recipients ready to be sent.
  INT NextRecipientToSend(LONG& lWait);
  // After an attempt that did not get going: the device is asked every 20 s, its state shown, until it answers,
  // the current recipient is cancelled or the status exchange ends the job.
  void WaitForDevice(ZuDeviceModel::IServiceModelBase* pBase, ZuDeviceModel::IFaxJob* pJob);
  bool DeviceAnswers(ZuDeviceModel::IServiceModelBase* pBase, ZuDeviceModel::IFaxJob* pJob);
  // Every recipient not yet final is shown with the unreachable status; the statuses it replaced are kept in
  // `shown` and given back by EndUnreachable where nothing else changed them meanwhile.
  void ShowUnreachable(std::map<size_t, INT>& shown);
  void EndUnreachable(std::map<size_t, INT>& shown);
  // The recipients' outcomes in the job's folder, whole, as they are reached; a replay of the job takes back
  // the recipients already sent or cancelled.
  std::u16string ProgressPath() const;
  void RecordOutcomes();
  void RestoreOutcomes();
  // Every recipient not yet final becomes failed and the record is published; for the ends of a document that
  // cannot be sent.
  void FailUnsentRecipients();
  // The current recipient's page files with the number and the page count set on the job; ends the document
  // (0x83E8C6E9) when the recipient has none.
  std::vector<std::u16string> PrepareRecipientJob(ZuDeviceModel::IFaxJob* pJob, const char16_t* pszNoFilesLine);
  // The attempt's machine (RecipientAttempt.h): the steps of each road, each returning the next state.
  using AttemptStep = AttemptState (CCorvoFax::*)(Attempt&);
  HRESULT RunAttempt(Attempt& a, AttemptStep step);
  // Ends the attempt as the ending's row says; kDone.
  AttemptState EndAttempt(Ending ending, const char16_t* pszLine);
  void CancelDeviceJob(Attempt& a);
  // A row's reason on the recipient: kReasonUnchanged keeps its own, kReasonOfConnection is the device's link's.
  void TakeReason(ZuDovecastBusinessLogicLib::RecipientState& r, INT nReason) const;
  AttemptState XmlStep(Attempt& a);
  AttemptState XmlPrepare(Attempt& a);
  AttemptState XmlStartJob(Attempt& a);
  AttemptState XmlPageConfig(Attempt& a);
  AttemptState XmlPageImage(Attempt& a);
  AttemptState XmlEndJob(Attempt& a);
  AttemptState XmlPageCallFailed(const Attempt& a, const char16_t* pszLine);
  // The page file whole; false when it is gone or reads short.
  static bool ReadPageFile(const std::u16string& wsFile, std::vector<BYTE>& bytes);
  AttemptState SoapStep(Attempt& a);
  AttemptState SoapPrepare(Attempt& a);
  AttemptState SoapStartJob(Attempt& a);
  AttemptState SoapPageConfig(Attempt& a);
  AttemptState SoapPageImage(Attempt& a);
  AttemptState SoapEndJob(Attempt& a);
  AttemptState SoapFollowLog(Attempt& a);
  // The poll's side of WaitForDeviceReadyState: a device error status, a final job state, and whether the
  // job is ready for the wait's kind.
  HRESULT TakeDeviceError(ZuDeviceModel::IFaxJob* pJob, DWORD nError);
  HRESULT TakeFinalJobState(DWORD nJobState, DWORD nKind);
  struct DeviceWait {
    bool bDialingSeen = false;
    DWORD dwDialingTick = 0;
    bool IsReady(DWORD nKind, DWORD nJobState, const ZuDeviceModel::DovecastJobStatus& status);
  };
  // The page's configuration for the device; monochrome pages use the compression given.
  ZuDeviceModel::FaxPageConfig MakePageConfig(const std::u16string& wsFile, const char16_t* pszMonoCompression) const;
  bool IsOwnJobFolder(const std::u16string& wsFolder) const;
  ZuDovecastBusinessLogicLib::RecipientState& CurrentRecipient();
  void TakeDeviceValues();
  HRESULT CreateRenderDir(const std::u16string& wsFolder);
  void CleanupRenderDir(const std::u16string& wsParent);
  void CleanupJobFiles(const std::u16string& wsFolder);
  bool KeepJobFiles();
  // The controller's own job: its level-2 record and a handle opened for administration, or false.
  bool GetPrinterHandle(HANDLE& hPrinter, std::unique_ptr<BYTE[]>& jobInfo);

  bool m_bComInitialized = false;
  INT m_nDeferredRecipient = -1;
  // The device ended the attempt's job itself (an error status or a final state): nothing is left to cancel.
  bool m_bDeviceJobEnded = false;
  std::string m_sRecordedOutcomes;
};

}  // namespace ZuFax
