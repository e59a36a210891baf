#pragma once
// The factories of the common Vedra schemas, one per resource type, all over the CZuVedraXml binding.
#include <string>

#include "datamodel/documents/XmlDocumentFactory.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel {

using CVedraXsdFactory = CXsdFactoryBase<ZuVedraXml::CZuVedraXml>;

class CDiscoveryTreeXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CDiscoveryTreeXmlDocumentFactory();
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CDiscoveryTreeXmlDocumentFactory"; }
};

// A manifest factory serves the manifest resource type that its creator names.
class CVedraManifestXmlDocumentFactory : public CVedraXsdFactory {
 public:
  explicit CVedraManifestXmlDocumentFactory(const std::u16string& resourceType);
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CVedraManifestXmlDocumentFactory"; }
};

// "job:Job" accepts a job list as well as a job.
class CFWJobXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CFWJobXmlDocumentFactory();
  HRESULT CreateRootElement(ZuVedraXml::CZuVedraXml& document) override;
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CFWJobXmlDocumentFactory"; }
};

class CFWJobsXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CFWJobsXmlDocumentFactory();
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CFWJobsXmlDocumentFactory"; }
};

class CInternalPrintCapXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CInternalPrintCapXmlDocumentFactory();
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CInternalPrintCapXmlDocumentFactory"; }
};

class CInternalPrintDynXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CInternalPrintDynXmlDocumentFactory();
  HRESULT CreateRootElement(ZuVedraXml::CZuVedraXml& document) override;
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CInternalPrintDynXmlDocumentFactory"; }
};

class CProductConfigDynXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CProductConfigDynXmlDocumentFactory();
  HRESULT CreateRootElement(ZuVedraXml::CZuVedraXml& document) override;
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
  const char* GetTypeName() const override { return "CProductConfigDynXmlDocumentFactory"; }
};

class CProductStatusDynXmlDocumentFactory : public CVedraXsdFactory {
 public:
  CProductStatusDynXmlDocumentFactory();
  HRESULT CreateRootElement(ZuVedraXml::CZuVedraXml& document) override;
  HRESULT IsExpectedRootElementPresent(ZuVedraXml::CZuVedraXml& document) override;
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
