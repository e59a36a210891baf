#pragma once
// The device's job documents: the job list and one document per job, read into plain records, and the command
// document that writes a job's state back (how a job is cancelled).
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/adaptor/FWJobState.h"
#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_JOBS_NOT_ACCESSIBLE = static_cast<HRESULT>(0x83E8EEFB);
constexpr HRESULT ZU_E_JOB_CANCELED = static_cast<HRESULT>(0x83E8FFFD);
constexpr HRESULT ZU_E_JOB_CANCELLED_BY_USER = static_cast<HRESULT>(0x83E8FFFE);
constexpr HRESULT ZU_E_JOB_PROCESSING_ERROR = static_cast<HRESULT>(0x83E8EEE8);
constexpr HRESULT ZU_E_JOB_WAIT_COMPLETION_TIMEOUT = static_cast<HRESULT>(0x83E8EEEA);
constexpr HRESULT ZU_E_JOB_WAIT_IDLE_TIMEOUT = static_cast<HRESULT>(0x83E8EEE9);
constexpr HRESULT ZU_E_JOB_COMMAND = static_cast<HRESULT>(0x83E8E8EA);

enum FWJobCategory : uint32_t { kJobCategoryNone = 0, kJobCategoryPrint = 1, kJobCategoryDovecast = 8 };

class CFWJobInfo {
 public:
  std::u16string JobUrl;
  uint32_t JobState = kJobStateNone;
  uint32_t JobCategory = kJobCategoryNone;
  std::u16string JobStateUpdate;

  // Neither Canceled nor Completed.
  bool IsActive() const { return JobState != kJobCanceled && JobState != kJobCompleted; }
};

// A Location made a job path: an absolute URL keeps its path (from its third "/"); a text that already is a path
// stays as it stands. E_FAIL leaves the text as it was (empty, or fewer than three "/").
HRESULT ExtractJobPath(std::u16string& wsPath);

class CFWJobsDataAdaptorHelper {
 public:
  explicit CFWJobsDataAdaptorHelper(IXmlDocumentCache* pDocumentCache);
  virtual ~CFWJobsDataAdaptorHelper();
  CFWJobsDataAdaptorHelper(const CFWJobsDataAdaptorHelper&) = delete;
  CFWJobsDataAdaptorHelper& operator=(const CFWJobsDataAdaptorHelper&) = delete;

  HRESULT GetFWJobCmd(const CFWJobInfo& job, IXmlDocument** ppDocument);
  static ZuVedraXml::jobs::CJobList AccessFWJobs(IXmlDocument* pDocument);
  static ZuVedraXml::jobs::CJob AccessFWJob(IXmlDocument* pDocument);
  // The list token is the device's last JobStateUpdate; a list that did not change keeps the vector.
  HRESULT RefreshData(std::vector<CFWJobInfo>& jobs, std::u16string& wsToken, ZuUtils::IProgress* pProgress);
  HRESULT GetJob(IXmlDocument* pDocument, CFWJobInfo& job);
  HRESULT TransferData(const ZuVedraXml::jobs::CJob& element, CFWJobInfo& job);

  const std::vector<std::u16string>& StateTexts() const { return m_States; }
  const std::vector<std::u16string>& CategoryTexts() const { return m_Categories; }

 private:
  IXmlDocumentCache* m_pDocumentCache = nullptr;
  std::vector<std::u16string> m_States;
  uint64_t m_ulStateCount = 8;
  std::vector<std::u16string> m_Categories;
  uint64_t m_ulCategoryCount = 18;
};

}  // namespace ZuDeviceModel
