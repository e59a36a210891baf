#pragma once
// The request document of an internal print and the mapping between the device's page names and page codes
// (1 to 57, the position of the name in the schema's list; 0 is none).
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/documents/XmlDocumentFactory.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel {

class CInternalPrintDynDataAdaptorHelper {
 public:
  explicit CInternalPrintDynDataAdaptorHelper(IXmlDocumentFactory* pFactory);
  virtual ~CInternalPrintDynDataAdaptorHelper();
  CInternalPrintDynDataAdaptorHelper(const CInternalPrintDynDataAdaptorHelper&) = delete;
  CInternalPrintDynDataAdaptorHelper& operator=(const CInternalPrintDynDataAdaptorHelper&) = delete;

  HRESULT GetInternalPrintCmd(uint32_t ulPage, IXmlDocument** ppDocument);
  HRESULT MapCapabilitiesPage(const ZuVedraXml::ipdyn::CJobType& jobType, uint32_t& ulPage) const;
  HRESULT MapCapabilitiesPage(uint32_t ulPage, std::u16string& wsName) const;
  HRESULT MapCapabilitiesPage(const std::u16string& wsName, uint32_t& ulPage) const;

  static constexpr uint64_t kPageCount = 57;

 private:
  IXmlDocumentFactory* m_pFactory = nullptr;
  std::vector<std::u16string> m_Pages;
  uint64_t m_ulPageCount = kPageCount;
};

}  // namespace ZuDeviceModel
