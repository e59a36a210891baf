#pragma once
// A second schema binding, standing in for the fax one: a document class whose root is FaxConfigDyn, and a save
// that can be made to fail.
#include "datamodel/documents/XsdFactory.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel::testing {

inline constexpr char16_t kFaxNamespace[] = u"urn:test:faxconfigdyn";

class CTestFaxXml : public ZuVedraXml::DocumentBase {
 public:
  using DocumentBase::DocumentBase;
  static inline bool s_failSave = false;

  void SaveToString(std::string& out, bool format, const std::u16string& encoding) const {
    if (s_failSave) throw altova::InvalidOperationException(u"save refused by the test");
    DocumentBase::SaveToString(out, format, encoding);
  }
};

class CTestFaxFactory : public CXsdFactoryBase<CTestFaxXml> {
 public:
  CTestFaxFactory() : CXsdFactoryBase(u"fax:FaxConfigDyn", u"FaxConfigDyn.xsd") {}
  HRESULT CreateRootElement(CTestFaxXml& document) override {
    document.GetNode().AppendElement(kFaxNamespace, u"FaxConfigDyn");
    return S_OK;
  }
  HRESULT IsExpectedRootElementPresent(CTestFaxXml& document) override {
    const altova::XmlNode root = document.GetNode().DocumentElement();
    return !root.IsNull() && root.LocalName() == u"FaxConfigDyn" ? S_OK : E_FAIL;
  }
};

}  // namespace ZuDeviceModel::testing
