/*
 * Ties each resource type name to a schema file and a root element, then registers one factory
 * object for each of ten types. The constructors only hand the two names down to CXsdFactoryBase;
 * parsing, the root check and the building of empty documents run in the base templates once the
 * aggregator is asked for a type. Initialize has to run before such a request, since nothing else
 * here enters these types in the map.
 */
#include "datamodel/documents/VedraFactories.h"

#include "datamodel/resources/VedraResourceDescriptor.h"

namespace ZuDeviceModel {

namespace R = Resources;

CDiscoveryTreeXmlDocumentFactory::CDiscoveryTreeXmlDocumentFactory()
    : CVedraRootFactory(R::VedraDiscoveryTree.TypeName(), u"VEDRA.xsd") {}

CVedraManifestXmlDocumentFactory::CVedraManifestXmlDocumentFactory(const std::u16string& resourceType)
    : CVedraRootFactory(resourceType, u"vedra-manifest.xsd") {}

CFWJobXmlDocumentFactory::CFWJobXmlDocumentFactory() : CVedraRootFactory(R::JobJob.TypeName(), u"Jobs.xsd") {}

// The template's own check knows one root, Job; without this override a JobList text would give
// ZU_E_XML_UNEXPECTED_ROOT.
HRESULT CFWJobXmlDocumentFactory::IsExpectedRootElementPresent(CZuVedraXml& document) {
  return document.Job.exists() || document.JobList.exists() ? S_OK : E_FAIL;
}

CFWJobsXmlDocumentFactory::CFWJobsXmlDocumentFactory() : CVedraRootFactory(R::JobJobs.TypeName(), u"Jobs.xsd") {}

CInternalPrintCapXmlDocumentFactory::CInternalPrintCapXmlDocumentFactory()
    : CVedraRootFactory(R::IpcapInternalPrintCap.TypeName(), u"InternalPrintCap.xsd") {}

CInternalPrintDynXmlDocumentFactory::CInternalPrintDynXmlDocumentFactory()
    : CVedraRootFactory(R::IpdynInternalPrintDyn.TypeName(), u"InternalPrintDyn.xsd") {}

CProductConfigDynXmlDocumentFactory::CProductConfigDynXmlDocumentFactory()
    : CVedraRootFactory(R::VedraProductConfigDyn.TypeName(), u"ProductConfigDyn.xsd") {}

CProductStatusDynXmlDocumentFactory::CProductStatusDynXmlDocumentFactory()
    : CVedraRootFactory(R::VedraProductStatusDyn.TypeName(), u"ProductStatusDyn.xsd") {}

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
    // The first failure is kept and the loop goes on, so the factories after it are still
    // registered.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    // After a successful registration the count falls from 2 to 1, and that last reference belongs
    // to the map.
    factory->Dispose();
  }
  return result;
}

}  // namespace ZuDeviceModel
