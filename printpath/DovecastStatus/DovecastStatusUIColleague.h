#pragma once
// The EXE side of the status monitor as its user-interface library reaches it.
#include "foundation/businesslogic/UIColleague.h"
#include "printpath/DovecastStatus/DovecastStatusEXESide.h"

namespace ZuDovecastStatus {

class CDovecastStatusMediator;

class CDovecastStatusUIColleague : public ZuBusinessLogic::CUIColleague, public IDovecastStatusEXESide {
 public:
  explicit CDovecastStatusUIColleague(ZuBusinessLogic::CMediator* pMediator);

  FaxJobList& GetFaxJobList() override;
  void CancelFaxJobs() override;
  void RetryFaxJobs() override;
  void MarkFaxJobs(const FaxJobSelection& selection) override;
  bool Shutdown(bool bForce) override;
  void SetBalloonMode(bool bOn) override;
  const std::u16string& GetDisplayName() override;
  void SetMainDlgHandle(HWND hWnd) override;
  const std::u16string& GetBalloonText() override;
  DWORD AcknowledgeBalloon() override;
  void FormatStatus(const FaxJobListEntry& entry, const std::u16string& wsFormat, const std::u16string& wsReason,
                    const std::u16string& wsSuffix) override;
  void FormatPageNumber(const FaxJobListEntry& entry, const std::u16string& wsFormat) override;
  HRESULT GetDeviceInfo(ZuUtils::IProgress* pProgress) override;
  const std::u16string& GetSerialNumber() override;

  CDovecastStatusMediator* GetStatusMediator();
  // OnStatusEvent of the user interface; nothing when it has no status interface.
  void NotifyStatusUI(INT nCode, ...);

  // Both IEXESide bases answer the colleague's.
  const std::u16string& GetName() override { return CUIColleague::GetName(); }
  const std::u16string& GetAppName() override { return CUIColleague::GetAppName(); }
  void Delete(ZuBusinessLogic::CCommand* pCommand) override { CUIColleague::Delete(pCommand); }
};

}  // namespace ZuDovecastStatus
