#pragma once
// One of the device's own report pages printed as a job: the request is posted, the job it starts is followed
// through the job documents, awaited and, if need be, cancelled. The derived class chooses the pages.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "datamodel/adaptor/FWJobsHelper.h"
#include "datamodel/adaptor/InternalPrintDynDataAdaptorHelper.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_INTERNAL_PRINT_BUSY = static_cast<HRESULT>(0x83E8EED0);
constexpr HRESULT ZU_E_INTERNAL_PRINT_UNAVAILABLE = static_cast<HRESULT>(0x83E8EECF);
constexpr HRESULT ZU_E_INTERNAL_PRINT_NOT_INITIALIZED = static_cast<HRESULT>(0x83E8E8F9);

class CInternalPrintBase {
 public:
  explicit CInternalPrintBase(std::set<uint32_t> pages);
  virtual ~CInternalPrintBase();
  CInternalPrintBase(const CInternalPrintBase&) = delete;
  CInternalPrintBase& operator=(const CInternalPrintBase&) = delete;

  // Raises the connection's open, read and write time-outs below the wait time to it for this object's life.
  HRESULT Initialize(void* pOwner, IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                     ZuIOStack::IHTTPClient* pClient);
  HRESULT StartInternalPrint(uint32_t ulPage, ZuUtils::IProgress* pProgress);
  HRESULT GetJobState(uint32_t& ulState);
  HRESULT CancelInternalPrint();
  HRESULT WaitOnInternalPrint(bool bWaitForCompletion, DWORD ulMaxTime, ZuUtils::IProgress* pProgress);
  void Finish();

  const std::u16string& JobPath() const { return m_wsJobPath; }
  bool SessionOpen() const { return m_bSessionOpen; }
  const std::set<uint32_t>& Pages() const { return m_Pages; }

  static constexpr DWORD kWaitTime = 20000;

 protected:
  void CallCloseSession();

  void* m_pOwner = nullptr;
  IXmlDocumentFactory* m_pFactory = nullptr;
  IXmlDocumentCache* m_pCache = nullptr;
  ZuIOStack::IHTTPClient* m_pClient = nullptr;
  std::unique_ptr<CFWJobsHelper> m_pJobsHelper;
  std::u16string m_wsJobPath;
  bool m_bSessionOpen = false;
  std::set<uint32_t> m_Pages;
  DWORD m_ulSavedOpenTimeout = 0;
  DWORD m_ulSavedReadTimeout = 0;
  DWORD m_ulSavedWriteTimeout = 0;
  DWORD m_ulWaitTime = kWaitTime;
};

}  // namespace ZuDeviceModel
