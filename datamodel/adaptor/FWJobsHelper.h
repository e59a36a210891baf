#pragma once
// Watches the device's jobs of one category: whether any is active, waiting for one to reach a state, and
// cancelling them by writing their state back.
#include <map>

#include "datamodel/adaptor/FWJobsDataAdaptorHelper.h"
#include "deviceio/httpclient/HTTPClient.h"

namespace ZuDeviceModel {

class CFWJobsHelper {
 public:
  // Either pointer may be null for a helper that only maps documents.
  CFWJobsHelper(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient, uint32_t ulJobCategory,
                bool bRefreshBeforeCancel);
  virtual ~CFWJobsHelper();
  CFWJobsHelper(const CFWJobsHelper&) = delete;
  CFWJobsHelper& operator=(const CFWJobsHelper&) = delete;

  HRESULT RefreshData(ZuUtils::IProgress* pProgress);
  bool IsJobCategoryIdle() const;
  void LockActiveJobs();
  // The n-th locked job (from 1) in key order, or false when there is none.
  bool GetActiveJob(size_t n, CFWJobInfo& job) const;
  HRESULT GetJob(IXmlDocument* pDocument, CFWJobInfo& job);
  HRESULT GetJob(const std::u16string& wsJobUrl, CFWJobInfo& job);
  // Sleeps on the layer's clock between reads; 0xFFFFFFFF waits without limit.
  HRESULT WaitUntilJobState(const std::u16string& wsJobUrl, bool bWaitForCompletion, DWORD ulMaxTime,
                            ZuUtils::IProgress* pProgress);
  HRESULT CancelJob(const std::u16string& wsJobUrl, ZuUtils::IProgress* pProgress);

  const std::vector<CFWJobInfo>& Jobs() const { return m_Jobs; }
  const CFWJobInfo& CurrentJob() const { return m_CurrentJob; }
  const std::map<std::u16string, CFWJobInfo>& LockedJobs() const { return m_LockedJobs; }

  static constexpr DWORD kPollInterval = 500;

 private:
  HRESULT GetJobDocument(const std::u16string& wsJobUrl, IXmlDocument** ppDocument);

  CFWJobInfo m_CurrentJob;
  std::vector<CFWJobInfo> m_Jobs;
  std::map<std::u16string, CFWJobInfo> m_LockedJobs;
  IXmlDocumentCache* m_pDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  uint32_t m_ulJobCategory;
  std::u16string m_wsListToken;
  bool m_bRefreshBeforeCancel;
  CFWJobsDataAdaptorHelper m_DataHelper;
};

class IFWJobCanceler : public virtual IDisposable {
 public:
  virtual HRESULT Initialize(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient,
                             uint32_t ulJobCategory) = 0;
  // Every active job of the category that can be cancelled is; the first failure is the result.
  virtual HRESULT CancelActiveJob(ZuUtils::IProgress* pProgress) = 0;
};

class CFWJobCanceler : public IDisposableImpl, public IFWJobCanceler {
 public:
  CFWJobCanceler() = default;
  ~CFWJobCanceler() override;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CFWJobCanceler"; }

  HRESULT Initialize(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient,
                     uint32_t ulJobCategory) override;
  HRESULT CancelActiveJob(ZuUtils::IProgress* pProgress) override;

 private:
  IXmlDocumentCache* m_pDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  uint32_t m_ulJobCategory = 0;
};

}  // namespace ZuDeviceModel
