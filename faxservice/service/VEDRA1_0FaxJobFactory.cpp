/*
 * Creates the fax jobs of one device and gives each the same three collaborators: document
 * factory, document cache and HTTP client. Initialize stores these with a reference each, and the
 * creation methods pass on whatever is stored at that moment, so a job requested before Initialize
 * is set up with null pointers. CreateFaxJob goes through the CreateJob template, the test and
 * upload jobs through HandOut, and the internal print through a free function. The function at the
 * end makes the factory itself and returns it with one reference.
 */
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/service/FaxJob.h"
#include "faxservice/service/HandOut.h"
#include "faxservice/service/FaxInternalPrintCreate.h"
#include "faxservice/service/FaxSoapJob.h"
#include "faxservice/service/FaxTestJob.h"
#include "faxservice/service/FaxUploadJobs.h"
#include "foundation/logging/Logging.h"

#include <new>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The device pointer is stored without taking a reference, so the device has to outlive the
// factory's use of it.
CVEDRA1_0FaxJobFactory::CVEDRA1_0FaxJobFactory(ZuDeviceManager::IDevice* pDevice) : m_pDevice(pDevice) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::CVEDRA1_0FaxJobFactory");
}

// Gives back the references taken in Initialize. The members are still null if Initialize never
// ran, hence the tests; the device is left alone because no reference to it was taken.
CVEDRA1_0FaxJobFactory::~CVEDRA1_0FaxJobFactory() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::~CVEDRA1_0FaxJobFactory");
  if (m_pXmlDocumentFactory != nullptr) m_pXmlDocumentFactory->Dispose();
  if (m_pXmlDocumentCache != nullptr) m_pXmlDocumentCache->Dispose();
  if (m_pHTTPClient != nullptr) m_pHTTPClient->Dispose();
}

HRESULT CVEDRA1_0FaxJobFactory::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                           ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::Initialize");
  // Taken before the old ones go, so that passing the same objects again keeps them alive.
  if (pFactory != nullptr) pFactory->AddRef();
  if (pCache != nullptr) pCache->AddRef();
  if (pClient != nullptr) pClient->AddRef();
  // For a cache held only by this factory and passed in again, the count goes 1, 2, 1. Disposing
  // first would take it to 0 and leave the member pointing at a destroyed object.
  if (m_pXmlDocumentFactory != nullptr) m_pXmlDocumentFactory->Dispose();
  if (m_pXmlDocumentCache != nullptr) m_pXmlDocumentCache->Dispose();
  if (m_pHTTPClient != nullptr) m_pHTTPClient->Dispose();
  m_pXmlDocumentFactory = pFactory;
  m_pXmlDocumentCache = pCache;
  m_pHTTPClient = pClient;
  return S_OK;
}

HRESULT CVEDRA1_0FaxJobFactory::CreateFaxJob(IFaxJob** ppJob, DWORD dwJobType) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::CreateFaxJob", u"type = %u",
                       static_cast<unsigned>(dwJobType));
  // Only kFaxJobSoap selects the SOAP job; every other value, an unknown one included, falls
  // through to CFaxJob below.
  if (dwJobType == kFaxJobSoap)
    return zuLog.SetResult(CreateJob<CFaxSoapJob, IFaxJob>(ppJob, u"CFaxJob did not support IFaxJob",
                                                           u"Unable to alloc memory for CFaxJob: %S"));
  // A null ppJob gets this far without an error, so it is tested before the write; CreateJob then
  // answers it with E_INVALIDARG.
  if (ppJob != nullptr) *ppJob = nullptr;
  return zuLog.SetResult(
      CreateJob<CFaxJob, IFaxJob>(ppJob, u"CFaxJob did not support IFaxJob", u"Unable to alloc memory for CFaxJob: %S"));
}

HRESULT CVEDRA1_0FaxJobFactory::CreateFaxTestJob(IFaxTestJob** ppJob) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::CreateFaxTestJob");
  if (ppJob == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppJob = nullptr;
  CFaxTestJob* pJob = new (std::nothrow) CFaxTestJob(m_pDevice);
  if (pJob == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  // The lambda reads the factory's members when it runs, so the job is initialised with the
  // collaborators currently held.
  return zuLog.SetResult(HandOut(pJob, ppJob, [this](CFaxTestJob* p) {
    return p->Initialize(m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient);
  }));
}

HRESULT CVEDRA1_0FaxJobFactory::CreateFaxUploadJob(IFaxUploadJob** ppJob) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::CreateFaxUploadJob");
  if (ppJob == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppJob = nullptr;
  CFaxUploadJobs* pJob = new (std::nothrow) CFaxUploadJobs(m_pDevice);
  if (pJob == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  return zuLog.SetResult(HandOut(pJob, ppJob, [this](CFaxUploadJobs* p) {
    return p->Initialize(m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient);
  }));
}

HRESULT CVEDRA1_0FaxJobFactory::CreateFaxInternalPrintInterface(IFaxInternalPrint** ppPrint,
                                                                const std::set<DWORD>& pages) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVEDRA1_0FaxJobFactory::CreateFaxInternalPrintInterface");
  if (ppPrint == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppPrint = nullptr;
  // The page set is passed on unexamined, so an empty one also reaches CreateFaxInternalPrint.
  return zuLog.SetResult(
      CreateFaxInternalPrint(pages, m_pDevice, m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient, ppPrint));
}

}  // namespace ZuDeviceModel

// Allocation failure is turned into a null return here, so bad_alloc from the new expression does
// not reach the caller.
ZuDeviceModel::IFaxJobFactory* Create_VEDRA_Fax_JobFactory(ZuDeviceManager::IDevice* pDevice) {
  ZU_LOG_FUNCTION(u"Create_VEDRA_Fax_JobFactory");
  ZuDeviceModel::CVEDRA1_0FaxJobFactory* pFactory = nullptr;
  try {
    pFactory = new ZuDeviceModel::CVEDRA1_0FaxJobFactory(pDevice);
  } catch (const std::bad_alloc& e) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to alloc memory for CVEDRA1_0FaxJobFactory: %S", e.what());
    return nullptr;
  }
  pFactory->AddRef();
  auto* pView = dynamic_cast<ZuDeviceModel::IFaxJobFactory*>(static_cast<IDisposable*>(pFactory));
  if (pView != nullptr) {
    // The count is now 2: one reference for this function and one for the caller.
    pView->AddRef();
  } else {
    ZU_LOG(ZuLogging::kLogError, u"CVEDRA1_0FaxJobFactory did not support IFaxJobFactory");
  }
  // Drops this function's own reference. With a view the count goes from 2 to 1, which the caller
  // owns; without one it goes from 1 to 0, the factory is destroyed and null is returned.
  pFactory->Dispose();
  return pView;
}
