#pragma once
// The fax line test: which checks the device reports, and the job that runs a test and keeps its results.
#include <string>

#include "faxmapping/helpers/FaxTestRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceModel {

// The device cancelled the test job.
constexpr HRESULT ZU_E_FAXTEST_CANCELED = ZU_HRESULT(0xE7FC);
// The device refused the test (HTTP 412).
constexpr HRESULT ZU_E_FAXTEST_PRECONDITION = ZU_HRESULT(0xFFF3);

class IFaxTestInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetFaxTestSupportInfo(FaxTestSupportData* pSupport) = 0;
};

class IFaxTestJob : public virtual IDisposable {
 public:
  virtual HRESULT get_JobUri(std::u16string& wsJobUri) = 0;
  // "Processing", "Completed", "Canceled" (0x83E8E7FC) or "UnKnown"; the text is untouched when the read fails.
  virtual HRESULT GetFaxTestJobStatus(const std::u16string& wsJobUrl, std::u16string& wsStatus,
                                      ZuUtils::IProgress* pProgress) = 0;
  // Posts a test, follows it to its end (or 30 polls) and reads its results; blocks up to 330 s.
  virtual HRESULT StartFaxTest(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT EndFaxTest() = 0;
  virtual HRESULT GetFaxTestStatus(FaxTestStatusData& status) = 0;
};

}  // namespace ZuDeviceModel
