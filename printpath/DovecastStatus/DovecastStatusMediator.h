#pragma once
// The status monitor's application on the business-logic framework: its single-instance check, the job list
// state with its channel, the job of its command line and the access to the device's fax service.
#include <functional>
#include <memory>
#include <string>

#include "faxservice/servicemodellib/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "foundation/businesslogic/MediatorTemplate.h"
#include "foundation/utils/DeviceIDUtils.h"
#include "printpath/DovecastStatus/DovecastStatusProcess.h"
#include "printpath/DovecastStatus/DovecastStatusState.h"
#include "printpath/DovecastStatus/DovecastStatusUIColleague.h"

namespace ZuDovecastStatus {

constexpr HRESULT ZU_E_DEVICE_NOT_INSTALLED = ZuDeviceModel::ZU_E_SERVICE_NOT_INSTALLED;
constexpr HRESULT ZU_E_DEVICE_NOT_OPENED = ZuDeviceModel::ZU_E_SERVICE_DEVICE_NOT_OPENED;
constexpr HRESULT ZU_E_CONNECTION_NETWORK = static_cast<HRESULT>(0x83E8FFFB);
constexpr HRESULT ZU_E_CONNECTION_OTHER = static_cast<HRESULT>(0x83E8FFFA);
constexpr HRESULT ZU_E_USER_STOPPED = ZuDeviceModel::ZU_E_SERVICE_STOPPED;

class CDovecastStatusMediator
    : public ZuBusinessLogic::CMediatorTemplate<CDovecastStatusUIColleague, CDovecastStatusMediator> {
 public:
  CDovecastStatusMediator();
  // Closes the device model first.
  ~CDovecastStatusMediator() override;

  DWORD LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) override;
  DWORD Init() override;
  DWORD Deinit() override;
  using CMediator::Main;
  DWORD Main() override;
  DWORD GetFeatures(ZuUtils::IProgress* pProgress) override;

  virtual DWORD CallStatusUI(DWORD dwCode, ...);
  virtual DWORD InvokeStatusUI();
  virtual HRESULT GetDeviceInfo(ZuUtils::IProgress* pProgress);
  virtual void StoreMainDlgHandle(HWND hWnd);
  virtual HRESULT InitDeviceModel(ZuUtils::IProgress* pProgress);
  virtual void UninitDeviceModel();
  virtual HRESULT MapConnectionTypeToError();
  virtual DWORD InitStateMachine();

  // The channel worker's callback: refreshes the list and tells the user interface.
  static void StatusUpdateCallback(INT nCode);
  // Called once the monitor is to end: no call reaches the user interface after it.
  void StopStatusEvents();

  // Run on the thread of Main once the state has its list (or knows it has none).
  void SetOnListOwned(std::function<void()> fn) { m_OnListOwned = std::move(fn); }

  CDovecastStatusState& GetState() { return m_State; }
  const std::u16string& GetAppName() const { return m_wsAppName; }
  const std::u16string& GetDisplayName() const { return m_wsDisplayName; }
  const std::u16string& GetSerialNumber() const { return m_wsSerialNumber; }
  bool HasJob() const { return m_bHasJob; }
  LANGID GetUILanguage() const { return m_wUILanguage; }
  CDovecastStatusProcess& GetProcess() { return m_Process; }
  const CDovecastSettingsInfo& GetJob() const { return m_Job; }

  // The one mediator of the process, or null.
  static CDovecastStatusMediator* Current();
  static bool IsClosing();

 protected:
  // The single-instance check; false when this monitor is to end at once.
  bool CheckSingleInstance();

  std::u16string m_wsAppName;
  // Outlives the services it hands out: the destructor closes the device model first.
  ZuDeviceModel::CServiceModelFactory m_ServiceModelFactory;
  // The factory's service until it is taken as the fax service; null otherwise.
  ZuDeviceModel::IServiceModelBase* m_pServiceAccess = nullptr;
  ZuDeviceModel::IFaxService* m_pFaxService = nullptr;
  ZuUtils::CZuDeviceID m_DeviceID;
  std::u16string m_wsDisplayName;
  std::u16string m_wsSerialNumber;
  CDovecastStatusProcess m_Process;
  CDovecastStatusState m_State;
  CDovecastSettingsInfo m_Job;
  bool m_bHasJob = false;
  LANGID m_wUILanguage = 0x0409;
  bool m_bStateInitialized = false;
  std::function<void()> m_OnListOwned;
};

}  // namespace ZuDovecastStatus
