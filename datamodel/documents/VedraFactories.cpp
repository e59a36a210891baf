#include "datamodel/documents/VedraFactories.h"

#include "datamodel/resources/VedraResourceDescriptor.h"

namespace ZuDeviceModel {

using ZuVedraXml::CZuVedraXml;
namespace R = Resources;

namespace {

HRESULT Present(bool exists) {
  return exists ? S_OK : E_FAIL;
}

}  // namespace

CDiscoveryTreeXmlDocumentFactory::CDiscoveryTreeXmlDocumentFactory()
    : CVedraXsdFactory(R::VedraDiscoveryTree.TypeName(), u"VEDRA.xsd") {}

HRESULT CDiscoveryTreeXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.DiscoveryTree.exists());
}

CVedraManifestXmlDocumentFactory::CVedraManifestXmlDocumentFactory(const std::u16string& resourceType)
    : CVedraXsdFactory(resourceType, u"vedra-manifest.xsd") {}

HRESULT CVedraManifestXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.Manifest.exists());
}

CFWJobXmlDocumentFactory::CFWJobXmlDocumentFactory() : CVedraXsdFactory(R::JobJob.TypeName(), u"Jobs.xsd") {}

HRESULT CFWJobXmlDocumentFactory::CreateRootElement(CZuVedraXml& document) {
  document.Job.append();
  return S_OK;
}

HRESULT CFWJobXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.Job.exists() || document.JobList.exists());
}

CFWJobsXmlDocumentFactory::CFWJobsXmlDocumentFactory() : CVedraXsdFactory(R::JobJobs.TypeName(), u"Jobs.xsd") {}

HRESULT CFWJobsXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.JobList.exists());
}

CInternalPrintCapXmlDocumentFactory::CInternalPrintCapXmlDocumentFactory()
    : CVedraXsdFactory(R::IpcapInternalPrintCap.TypeName(), u"InternalPrintCap.xsd") {}

HRESULT CInternalPrintCapXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.InternalPrintCap.exists());
}

CInternalPrintDynXmlDocumentFactory::CInternalPrintDynXmlDocumentFactory()
    : CVedraXsdFactory(R::IpdynInternalPrintDyn.TypeName(), u"InternalPrintDyn.xsd") {}

HRESULT CInternalPrintDynXmlDocumentFactory::CreateRootElement(CZuVedraXml& document) {
  document.InternalPrintDyn.append();
  return S_OK;
}

HRESULT CInternalPrintDynXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.InternalPrintDyn.exists());
}

CProductConfigDynXmlDocumentFactory::CProductConfigDynXmlDocumentFactory()
    : CVedraXsdFactory(R::VedraProductConfigDyn.TypeName(), u"ProductConfigDyn.xsd") {}

HRESULT CProductConfigDynXmlDocumentFactory::CreateRootElement(CZuVedraXml& document) {
  document.ProductConfigDyn.append();
  return S_OK;
}

HRESULT CProductConfigDynXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.ProductConfigDyn.exists());
}

CProductStatusDynXmlDocumentFactory::CProductStatusDynXmlDocumentFactory()
    : CVedraXsdFactory(R::VedraProductStatusDyn.TypeName(), u"ProductStatusDyn.xsd") {}

HRESULT CProductStatusDynXmlDocumentFactory::CreateRootElement(CZuVedraXml& document) {
  document.ProductStatusDyn.append();
  return S_OK;
}

HRESULT CProductStatusDynXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return Present(document.ProductStatusDyn.exists());
}

HRESULT CTestXmlDocumentFactoryAggregator::Initialize() {
  IXsdFactory* const factories[] = {
      new CDiscoveryTreeXmlDocumentFactory(),
      new CVedraManifestXmlDocumentFactory(R::VedraJobsIfc.TypeName()),
      new CVedraManifestXmlDocumentFactory(R::VedraDovecastManifest.TypeName()),
      new CVedraManifestXmlDocumentFactory(R::VedraAddressBookManifest.TypeName()),
      new CFWJobXmlDocumentFactory(),
      new CFWJobsXmlDocumentFactory(),
      new CInternalPrintCapXmlDocumentFactory(),
      new CInternalPrintDynXmlDocumentFactory(),
      new CProductConfigDynXmlDocumentFactory(),
      new CProductStatusDynXmlDocumentFactory(),
  };
  HRESULT result = S_OK;
  for (IXsdFactory* factory : factories) {
    // Held for the call: a failed registration then frees the factory.
    factory->AddRef();
    const HRESULT hr = RegisterXsdFactory(factory);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    factory->Dispose();
  }
  return result;
}

}  // namespace ZuDeviceModel
