#pragma once
// The factories of the common Vedra schemas, one per resource type, all over the CZuVedraXml binding.
#include <string>

#include "datamodel/documents/XmlDocumentFactory.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel {

using ZuVedraXml::CZuVedraXml;
using CVedraXsdFactory = CXsdFactoryBase<CZuVedraXml>;

// A factory whose documents have one root member of the common binding. With Appends, an empty document gets
// that root; without, CreateEmptyDocument fails as the base does.
template <auto Root, bool Appends>
class CVedraRootFactory : public CVedraXsdFactory {
 public:
  using CVedraXsdFactory::CVedraXsdFactory;
  HRESULT CreateRootElement(CZuVedraXml& document) override {
    if constexpr (Appends) {
      (document.*Root).append();
      return S_OK;
    } else {
      return CVedraXsdFactory::CreateRootElement(document);
    }
  }
  HRESULT IsExpectedRootElementPresent(CZuVedraXml& document) override {
    return (document.*Root).exists() ? S_OK : E_FAIL;
  }
};

class CDiscoveryTreeXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::DiscoveryTree, false> {
 public:
  CDiscoveryTreeXmlDocumentFactory();
  const char* GetTypeName() const override { return "CDiscoveryTreeXmlDocumentFactory"; }
};

// A manifest factory serves the manifest resource type that its creator names.
class CVedraManifestXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::Manifest, false> {
 public:
  explicit CVedraManifestXmlDocumentFactory(const std::u16string& resourceType);
  const char* GetTypeName() const override { return "CVedraManifestXmlDocumentFactory"; }
};

// "job:Job" accepts a job list as well as a job.
class CFWJobXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::Job, true> {
 public:
  CFWJobXmlDocumentFactory();
  HRESULT IsExpectedRootElementPresent(CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CFWJobXmlDocumentFactory"; }
};

class CFWJobsXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::JobList, false> {
 public:
  CFWJobsXmlDocumentFactory();
  const char* GetTypeName() const override { return "CFWJobsXmlDocumentFactory"; }
};

class CInternalPrintCapXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::InternalPrintCap, false> {
 public:
  CInternalPrintCapXmlDocumentFactory();
  const char* GetTypeName() const override { return "CInternalPrintCapXmlDocumentFactory"; }
};

class CInternalPrintDynXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::InternalPrintDyn, true> {
 public:
  CInternalPrintDynXmlDocumentFactory();
  const char* GetTypeName() const override { return "CInternalPrintDynXmlDocumentFactory"; }
};

class CProductConfigDynXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::ProductConfigDyn, true> {
 public:
  CProductConfigDynXmlDocumentFactory();
  const char* GetTypeName() const override { return "CProductConfigDynXmlDocumentFactory"; }
};

class CProductStatusDynXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::ProductStatusDyn, true> {
 public:
  CProductStatusDynXmlDocumentFactory();
  const char* GetTypeName() const override { return "CProductStatusDynXmlDocumentFactory"; }
};

// The common factories with manifest factories for the jobs interface, the Dovecast and the address-book
// manifests: what the service's own aggregator registers besides its fax factories, for tests and tools.
class CTestXmlDocumentFactoryAggregator : public CXmlDocumentFactoryAggregator {
 public:
  HRESULT Initialize() override;
  const char* GetTypeName() const override { return "CTestXmlDocumentFactoryAggregator"; }
};

}  // namespace ZuDeviceModel
