/*
 * Holds the objects a device service works with and takes them through their life. Initialize
 * stores the device, has BuildStack create the connection, HTTP client, file cache, document
 * factory, document cache and data adaptor in turn, then has InitializeInSession load the adaptor.
 * Later steps use members set by earlier ones, so the order matters. When a step fails, Initialize
 * calls Cleanup, which the destructor also uses. The getters lend or copy what the members hold at
 * the time of the call.
 */
#pragma once
// The base of a device service, written for any service interface, factory aggregator, data adaptor and set of
// device function types (up to eight, one per 4-bit group from the lowest): Initialize builds the device stack
// in a fixed order, reads the discovery tree in one device session, and Cleanup releases it in a fixed order.
#include <new>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iofactory/IOFactory.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/servicemodellib/ServiceModelBase.h"
#include "foundation/utils/ProgressAggregator.h"

namespace ZuDeviceModel {

// These tell which creation step of BuildStack failed, or that the new document factory could not
// be initialised.
constexpr HRESULT ZU_E_SERVICE_NO_CONNECTION = ZU_HRESULT(0xE8D6);
constexpr HRESULT ZU_E_SERVICE_NO_AGGREGATOR = ZU_HRESULT(0xE8E3);
constexpr HRESULT ZU_E_SERVICE_NO_DATA_ADAPTOR = ZU_HRESULT(0xE8E4);
constexpr HRESULT ZU_E_SERVICE_NO_HTTP_CLIENT = ZU_HRESULT(0xE8E6);
constexpr HRESULT ZU_E_SERVICE_AGGREGATOR_INIT = ZU_HRESULT(0xE8E7);
constexpr HRESULT ZU_E_SERVICE_NO_DOCUMENT_CACHE = ZU_HRESULT(0xE8EB);
constexpr HRESULT ZU_E_SERVICE_NO_FILE_CACHE = ZU_HRESULT(0xE8EC);

// One line of the service's trace (the fax service's log module).
void ServiceTrace(DWORD dwLevel, const WCHAR* pszFormat, ...);

// The function types packed in the constant: values 1 to 4, 7 and 8 in group order; the first is the primary
// one, with 8 counted as 4.
inline void DecodeFunctionTypes(DWORD dwPacked, std::vector<DWORD>& types, DWORD& dwPrimary) {
  types.clear();
  dwPrimary = 0;
  for (int group = 0; group < 8; ++group) {
    // Groups with other values are skipped and do not end the scan: 0x108 gives 8, passes over the
    // 0 and gives 1, so types is {8, 1} and the primary type is 4.
    const DWORD value = (dwPacked >> (4 * group)) & 0xF;
    if (!((value >= 1 && value <= 4) || value == 7 || value == 8)) continue;
    if (types.empty()) dwPrimary = value == 8 ? 4 : value;
    types.push_back(value);
  }
}

// TAggregator needs a default constructor and must implement IXmlDocumentFactory; TDataAdaptor is
// built from the document cache and the HTTP client and must implement IDataAdaptor. Both must
// convert to IDisposable, because the creation methods cast through it.
template <class TInterface, class TAggregator, class TDataAdaptor, DWORD kFunctionTypes>
class TServiceModelBase : public TInterface {
 public:
  TServiceModelBase() { DecodeFunctionTypes(kFunctionTypes, m_FunctionTypes, m_uPrimaryFunctionType); }
  ~TServiceModelBase() override { Cleanup(); }

  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, ZuUtils::IProgress* pProgress,
                     std::vector<DWORD> options) override;
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD dwTimeoutMs) override {
    return m_pDataAdaptor != nullptr ? m_pDataAdaptor->OpenSession(pProgress, dwTimeoutMs) : E_UNEXPECTED;
  }
  HRESULT CloseSession() override { return m_pDataAdaptor != nullptr ? m_pDataAdaptor->CloseSession() : E_UNEXPECTED; }
  // The device is lent: no reference is taken for the caller, and without a device the answer is
  // null with S_OK. GetHTTPClient works the same way.
  HRESULT GetDevice(ZuDeviceManager::IDevice** ppDevice) override {
    if (ppDevice == nullptr) return E_INVALIDARG;
    *ppDevice = m_pDevice;
    return S_OK;
  }
  HRESULT GetHTTPClient(ZuIOStack::IHTTPClient** ppClient) override {
    if (ppClient == nullptr) return E_INVALIDARG;
    *ppClient = m_pHTTPClient;
    return S_OK;
  }
  HRESULT GetFriendlyName(std::u16string& wsName) override {
    if (m_pDevice == nullptr) return ZU_E_SERVICE_NOT_INITIALIZED;
    ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
    if (!m_pDevice->HasFunction(m_uPrimaryFunctionType) ||
        FAILED(m_pDevice->GetFunction(m_uPrimaryFunctionType, &pFunction)) || pFunction == nullptr)
      return ZU_E_SERVICE_NO_FUNCTION;
    wsName = pFunction->GetFriendlyName();
    return S_OK;
  }
  HRESULT GetFunctionTypes(std::vector<DWORD>& types) override {
    types = m_FunctionTypes;
    return S_OK;
  }
  HRESULT PurgeXmlFileCache() override {
    return m_pXmlFileCache != nullptr ? m_pXmlFileCache->PurgeCache() : ZU_E_SERVICE_NOT_INITIALIZED;
  }

  DWORD GetPrimaryFunctionType() const { return m_uPrimaryFunctionType; }

 protected:
  virtual HRESULT CreateXmlDocumentFactoryAggregator(IXmlDocumentFactory** ppFactory);
  virtual HRESULT CreateDataAdaptor(IDataAdaptor** ppDataAdaptor);

  // The members the stack is built from; tests replace them to watch the order of the steps.
  virtual ZuIOStack::IDeviceConnection* NewDeviceConnection(ZuDeviceManager::IDevice* pDevice,
                                                            const std::vector<DWORD>& types) {
    // The connection is stored without a further AddRef and disposed by Cleanup, so a replacement
    // must return an object that already carries a reference for the service. The same holds for
    // NewHTTPClient.
    return ZuIOStack::CIOFactory::CreateDeviceConnection(pDevice, types);
  }
  virtual ZuIOStack::IHTTPClient* NewHTTPClient(ZuIOStack::IDeviceConnection* pConnection) {
    return ZuIOStack::CHTTPClientFactory::CreateHTTPClient(pConnection);
  }
  // For the two caches it is the other way round: BuildStack adds the service's reference itself,
  // so a replacement returns a new object without one.
  virtual IXmlFileCache* NewXmlFileCache() { return new CXmlFileCache(); }
  virtual IXmlDocumentCache* NewXmlDocumentCache(IXmlDocumentFactory* pFactory, IXmlFileCache* pFileCache) {
    return new CXmlDocumentCache(pFactory, pFileCache);
  }

  void Cleanup();

  // Borrowed: this class neither references nor disposes the device, so it must stay alive until
  // Cleanup clears the pointer.
  ZuDeviceManager::IDevice* m_pDevice = nullptr;
  ZuIOStack::IDeviceConnection* m_pDeviceConnection = nullptr;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  IDataAdaptor* m_pDataAdaptor = nullptr;
  IXmlFileCache* m_pXmlFileCache = nullptr;
  IXmlDocumentCache* m_pXmlDocumentCache = nullptr;
  IXmlDocumentFactory* m_pXmlDocumentFactory = nullptr;
  // The object behind m_pDataAdaptor in its concrete type, with a second reference of its own. It
  // stays null if an override of CreateDataAdaptor does not set it.
  TDataAdaptor* m_pFaxDataAdaptor = nullptr;
  DWORD m_uPrimaryFunctionType = 0;
  std::vector<DWORD> m_FunctionTypes;

 private:
  HRESULT BuildStack(ZuUtils::CProgressAggregator& progress, const std::u16string& wsKey1,
                     const std::u16string& wsKey2);
  HRESULT InitializeInSession(ZuUtils::CProgressAggregator& progress);
};

// A device's second cache key: its serial number, else the MAC of its network device without ':' (empty for a
// device that is none or has no MAC).
inline std::u16string SecondCacheKey(ZuDeviceManager::IDevice* pDevice) {
  std::u16string wsKey = pDevice->GetSerialNumber();
  if (!wsKey.empty()) return wsKey;
  ZuDeviceManager::INetworkDevice* pNetwork = nullptr;
  if (FAILED(pDevice->GetNetworkDevice(&pNetwork)) || pNetwork == nullptr) return wsKey;
  // wsKey is still empty at this point; a MAC of 00:11:22:33:44:55 fills it with 001122334455.
  for (char16_t c : pNetwork->GetMAC())
    if (c != u':') wsKey.push_back(c);
  return wsKey;
}

template <class I, class A, class D, DWORD T>
HRESULT TServiceModelBase<I, A, D, T>::Initialize(ZuDeviceManager::IDevice* pDevice, ZuUtils::IProgress* pProgress,
                                                 std::vector<DWORD> options) {
  // The two steps are opening the session and initialising the adaptor; BuildStack reports no
  // progress.
  ZuUtils::CProgressAggregator progress(pProgress, 2);
  if (!progress.SetProgress(0, 0)) return ZU_E_SERVICE_STOPPED;
  m_pDevice = pDevice;
  if (pDevice == nullptr) return E_INVALIDARG;
  const std::u16string wsKey1 = pDevice->GetModelName();
  const std::u16string wsKey2 = SecondCacheKey(pDevice);
  // The options replace the type list but not the primary type, which stays as decoded from the
  // template constant.
  if (!options.empty()) m_FunctionTypes = options;
  HRESULT hr = BuildStack(progress, wsKey1, wsKey2);
  if (SUCCEEDED(hr)) hr = InitializeInSession(progress);
  // BuildStack and InitializeInSession return at a failure without undoing the earlier steps, so a
  // half-built stack is released here.
  if (FAILED(hr)) Cleanup();
  return hr;
}

template <class I, class A, class D, DWORD T>
HRESULT TServiceModelBase<I, A, D, T>::BuildStack(ZuUtils::CProgressAggregator&, const std::u16string& wsKey1,
                                                 const std::u16string& wsKey2) {
  // The members are assigned without releasing earlier values, so they must be null on entry, as
  // they are after construction or Cleanup.
  std::vector<DWORD> types;
  HRESULT hr = this->GetFunctionTypes(types);
  if (FAILED(hr)) return hr;
  if (!m_pDevice->HasAnyFunction(types)) return ZU_E_SERVICE_NO_FUNCTION;
  ServiceTrace(16, u"Calling CIOFactory::CreateDeviceConnection (%s)", wsKey2.c_str());
  m_pDeviceConnection = NewDeviceConnection(m_pDevice, types);
  if (m_pDeviceConnection == nullptr) return ZU_E_SERVICE_NO_CONNECTION;
  m_pHTTPClient = NewHTTPClient(m_pDeviceConnection);
  if (m_pHTTPClient == nullptr) return ZU_E_SERVICE_NO_HTTP_CLIENT;
  // Running out of memory becomes an error code here, so Initialize can still clean up and return
  // normally.
  try {
    IXmlFileCache* pFileCache = NewXmlFileCache();
    pFileCache->AddRef();
    m_pXmlFileCache = pFileCache;
  } catch (const std::bad_alloc&) {
    m_pXmlFileCache = nullptr;
    return ZU_E_SERVICE_NO_FILE_CACHE;
  }
  // Needs the connection and client made above. Its failure code is passed on unchanged, while the
  // creation steps replace theirs with a code of their own.
  hr = m_pXmlFileCache->Initialize(wsKey1, wsKey2, m_pDeviceConnection, m_pHTTPClient);
  if (FAILED(hr)) return hr;
  if (FAILED(CreateXmlDocumentFactoryAggregator(&m_pXmlDocumentFactory)) || m_pXmlDocumentFactory == nullptr)
    return ZU_E_SERVICE_NO_AGGREGATOR;
  if (FAILED(m_pXmlDocumentFactory->Initialize())) {
    ServiceTrace(128, u"Unable to initialize ConfigXmlFactory");
    return ZU_E_SERVICE_AGGREGATOR_INIT;
  }
  try {
    IXmlDocumentCache* pDocumentCache = NewXmlDocumentCache(m_pXmlDocumentFactory, m_pXmlFileCache);
    pDocumentCache->AddRef();
    m_pXmlDocumentCache = pDocumentCache;
  } catch (const std::bad_alloc&) {
    m_pXmlDocumentCache = nullptr;
    return ZU_E_SERVICE_NO_DOCUMENT_CACHE;
  }
  // Comes last because the adaptor is built from the document cache and the HTTP client, which
  // must both exist by now.
  if (FAILED(CreateDataAdaptor(&m_pDataAdaptor)) || m_pDataAdaptor == nullptr) return ZU_E_SERVICE_NO_DATA_ADAPTOR;
  return S_OK;
}

template <class I, class A, class D, DWORD T>
HRESULT TServiceModelBase<I, A, D, T>::InitializeInSession(ZuUtils::CProgressAggregator& progress) {
  HRESULT hr = m_pDataAdaptor->OpenSession(&progress, 0);
  if (FAILED(hr)) {
    ServiceTrace(128, u"Failed to open session with device for initialization, hr = %d", static_cast<int>(hr));
    return hr;
  }
  if (!progress.NextStep(0)) return ZU_E_SERVICE_STOPPED;
  hr = m_pDataAdaptor->Initialize(&progress);
  if (FAILED(hr)) {
    ServiceTrace(128, u"Failed to initialize ConfigDataAdaptor, hr = %d", static_cast<int>(hr));
  } else if (!progress.NextStep(0)) {
    // Stored rather than returned, so that the CloseSession below still runs.
    hr = ZU_E_SERVICE_STOPPED;
  }
  // A failed close is traced and otherwise ignored, so hr keeps the outcome of the initialisation.
  const HRESULT hrClose = m_pDataAdaptor->CloseSession();
  if (FAILED(hrClose))
    ServiceTrace(128, u"Failed to close device session for initialization, hr = %d", static_cast<int>(hrClose));
  return hr;
}

template <class I, class A, class D, DWORD T>
HRESULT TServiceModelBase<I, A, D, T>::CreateXmlDocumentFactoryAggregator(IXmlDocumentFactory** ppFactory) {
  ServiceTrace(512, u"Allocating CXmlDocumentFactoryAggregator, %d bytes", static_cast<int>(sizeof(A)));
  A* pAggregator = nullptr;
  try {
    pAggregator = new A();
  } catch (const std::bad_alloc&) {
    if (ppFactory != nullptr) *ppFactory = nullptr;
    return ZU_E_SERVICE_NO_AGGREGATOR;
  }
  // Holds the object while it is being viewed. Counting from here there is 1 reference, then 2
  // with the receiver's, then 1 again after Dispose. Without a receiver or a view, Dispose gives
  // back the sole reference and the aggregator goes.
  pAggregator->AddRef();
  HRESULT hr = ZU_E_SERVICE_NO_AGGREGATOR;
  auto* pView = dynamic_cast<IXmlDocumentFactory*>(static_cast<IDisposable*>(pAggregator));
  if (ppFactory != nullptr && pView != nullptr) {
    pView->AddRef();
    *ppFactory = pView;
    hr = S_OK;
  }
  pAggregator->Dispose();
  return hr;
}

template <class I, class A, class D, DWORD T>
HRESULT TServiceModelBase<I, A, D, T>::CreateDataAdaptor(IDataAdaptor** ppDataAdaptor) {
  ServiceTrace(512, u"Allocating DataAdaptor, %d bytes", static_cast<int>(sizeof(D)));
  try {
    m_pFaxDataAdaptor = new D(m_pXmlDocumentCache, m_pHTTPClient);
  } catch (const std::bad_alloc&) {
    m_pFaxDataAdaptor = nullptr;
    if (ppDataAdaptor != nullptr) *ppDataAdaptor = nullptr;
    return ZU_E_SERVICE_NO_DATA_ADAPTOR;
  }
  // Unlike the aggregator's, this reference is kept, in m_pFaxDataAdaptor. The receiver's view
  // gets a second one, and Cleanup gives back both. If the view is missing, the object stays held
  // here until Cleanup.
  m_pFaxDataAdaptor->AddRef();
  auto* pView = dynamic_cast<IDataAdaptor*>(static_cast<IDisposable*>(m_pFaxDataAdaptor));
  if (ppDataAdaptor == nullptr || pView == nullptr) return ZU_E_SERVICE_NO_DATA_ADAPTOR;
  pView->AddRef();
  *ppDataAdaptor = pView;
  return S_OK;
}

template <class I, class A, class D, DWORD T>
void TServiceModelBase<I, A, D, T>::Cleanup() {
  // The file cache is terminated first, while the connection and client it was initialised with
  // are still held. Pointers are cleared after release, so a second Cleanup, such as the
  // destructor's after a failed Initialize, finds nothing to do.
  if (m_pXmlFileCache != nullptr) {
    const HRESULT hr = m_pXmlFileCache->Terminate();
    if (FAILED(hr)) ServiceTrace(128, u"Xml file cache returned %ld from Terminate ()", static_cast<long>(hr));
    m_pXmlFileCache->Dispose();
    m_pXmlFileCache = nullptr;
  }
  if (m_pXmlDocumentFactory != nullptr) {
    m_pXmlDocumentFactory->Dispose();
    m_pXmlDocumentFactory = nullptr;
  }
  if (m_pXmlDocumentCache != nullptr) {
    m_pXmlDocumentCache->Dispose();
    m_pXmlDocumentCache = nullptr;
  }
  if (m_pDataAdaptor != nullptr) {
    m_pDataAdaptor->Dispose();
    m_pDataAdaptor = nullptr;
  }
  if (m_pDeviceConnection != nullptr) {
    m_pDeviceConnection->Dispose();
    m_pDeviceConnection = nullptr;
  }
  if (m_pHTTPClient != nullptr) {
    // The session is closed while the client is still referenced; the result is traced and does
    // not stop the cleanup.
    const HRESULT hr = m_pHTTPClient->CloseSession();
    ServiceTrace(512, u"********** HTTP CloseSession returned 0x%08X **********", static_cast<unsigned>(hr));
    m_pHTTPClient->Dispose();
    m_pHTTPClient = nullptr;
  }
  m_pDevice = nullptr;
  // Gives back the adaptor's second reference, the one taken in CreateDataAdaptor for the concrete
  // pointer.
  if (m_pFaxDataAdaptor != nullptr) {
    m_pFaxDataAdaptor->Dispose();
    m_pFaxDataAdaptor = nullptr;
  }
}

}  // namespace ZuDeviceModel
