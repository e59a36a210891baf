#pragma once
// The print-queue picker: lists the local queues whose print driver matches the fax driver and answers the
// device identifier of the queue taken (the only one) or chosen in the library's selection dialog.
#include <string>
#include <vector>

#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "foundation/businesslogic/MediatorTemplate.h"
#include "foundation/businesslogic/UIColleague.h"
#include "senddialog/queuepicker/QueuePickerDlgEXESide.h"

struct PRINTER_INFO_2W;

namespace ZuQueuePickerDlg {

class CPrintQueueSelectionMediator;

class CPrintQueueSelectionUIColleague : public ZuBusinessLogic::CUIColleague, public IQueuePickerDlgEXESide {
 public:
  explicit CPrintQueueSelectionUIColleague(ZuBusinessLogic::CMediator* pMediator);

  // IQueuePickerDlgEXESide: each forwards to the mediator.
  bool ShowDialog() override;
  bool ShowNoDevicesDialog() override;
  DWORD LaunchApp() override;
  DWORD LaunchInstallPrinter() override;
  CInstanceListData* GetInstanceListData() override;
  DWORD CloseNoDevicesDlg() override;
  bool IsAnotherInstanceRunning() override;
  IStream* GetGraphicFromResource(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType) override;

  // Both IEXESide bases answer the colleague's.
  const std::u16string& GetName() override { return CUIColleague::GetName(); }
  const std::u16string& GetAppName() override { return CUIColleague::GetAppName(); }
  void Delete(ZuBusinessLogic::CCommand* pCommand) override { CUIColleague::Delete(pCommand); }

 private:
  CPrintQueueSelectionMediator* Mediator();
};

class CPrintQueueSelectionMediator
    : public ZuBusinessLogic::CMediatorTemplate<CPrintQueueSelectionUIColleague, CPrintQueueSelectionMediator> {
 public:
  static constexpr DWORD kSelectionDialog = 1;
  static constexpr DWORD kNoDevicesDialog = 6;
  static constexpr DWORD kNameCapacity = 512;

  ~CPrintQueueSelectionMediator() override;

  // 87 when the command line has no "printdriver" value.
  DWORD Init() override;
  DWORD Deinit() override;
  using CMediator::Main;
  DWORD Main() override;
  void SetCommandLine(LPCWSTR pszCommandLine) override;

  virtual bool ShowDialog();
  virtual bool ShowNoDevicesDialog();
  virtual DWORD LaunchApp();
  virtual DWORD LaunchInstallPrinter();
  virtual CInstanceListData* GetInstanceListData();
  virtual DWORD CloseNoDevicesDlg();
  virtual bool IsAnotherInstanceRunning();
  virtual IStream* GetGraphicFromResource(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType);

  // Empty until a queue was taken or chosen.
  const std::u16string& GetSelectedPrinter() const { return m_wsSelectedPrinter; }
  // Fills m_Instances; false when memory ran out (the records made so far stay).
  bool PopulateInstanceListData(ZuUtils::IProgress* pProgress);

  const std::vector<CInstanceRecord*>& GetInstances() const { return m_Instances; }

 private:
  void FreeInstances();
  bool AddQueue(const PRINTER_INFO_2W& queue);

  CInstanceListData m_InstanceListData;
  std::u16string m_wsSelectedPrinter;
  std::vector<CInstanceRecord*> m_Instances;
};

class CPrintQueueSelectionBusinessLogicFactory
    : public ZuBusinessLogic::CBusinessLogicFactory<CPrintQueueSelectionMediator> {
 public:
  ~CPrintQueueSelectionBusinessLogicFactory() override = default;
};

namespace testing {

// The command line the last picker was given, and how many pickers ran their logic since the last reset.
std::u16string LastCommandLine();
int RunCount();
void Reset();

}  // namespace testing

}  // namespace ZuQueuePickerDlg
