#pragma once
// The upload of received faxes: the settings, and the job that lists, reads and deletes received faxes.
#include <string>
#include <vector>

#include "faxmapping/helpers/FaxUploadRecords.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceModel {

// A page longer than the caller's buffer.
constexpr HRESULT ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL = ZU_HRESULT(0xF5FA);
// A streaming read without a page URI.
constexpr HRESULT ZU_E_FAXUPLOAD_INVALID_STATE = ZU_HRESULT(0xE7F9);

class IFaxUploadInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo) = 0;
  virtual HRESULT SaveFaxUploadInfoToDevice(FaxUploadInfo info, ZuUtils::IProgress* pProgress) = 0;
};

class IFaxUploadJob : public virtual IDisposable {
 public:
  virtual HRESULT GetFaxUploadJobs(std::vector<FaxUploadJobInfo>& jobs, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetFaxUploadJobPages(const std::u16string& wsJobUrl, std::vector<FaxUploadPageInfo>& pages,
                                       ZuUtils::IProgress* pProgress) = 0;
  // The page in one request; with a null buffer only the request is made.
  virtual HRESULT ReadPageData(const std::u16string& wsPageUri, BYTE* pBuffer, LONG lRequested, DWORD* pRead) = 0;
  virtual HRESULT DeletePageData(const std::u16string& wsUri) = 0;
};

}  // namespace ZuDeviceModel
