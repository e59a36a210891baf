#pragma once
// The document factories of the fax and address-book documents: each parses its resource type into the fax
// binding and checks the root, or builds a new document with its root for a payload. The upload list is a jobs
// document of the common binding.
#include <cstddef>
#include <string>
#include <type_traits>

#include "datamodel/documents/VedraFactories.h"
#include "datamodel/documents/XsdFactory.h"
#include "faxmapping/faxxml/FaxXml.h"

namespace ZuDeviceModel {

using ZuFaxXml::CZuFaxXml;
using CFaxXsdFactory = CXsdFactoryBase<CZuFaxXml>;

// Checked: the root member a parsed document must have. Appended: the root member of a new document, or nullptr
// for a factory whose documents are only read (CreateEmptyDocument then fails with E_FAIL).
template <auto Checked, auto Appended>
class CFaxRootFactory : public CFaxXsdFactory {
 public:
  using CFaxXsdFactory::CFaxXsdFactory;

  HRESULT CreateRootElement(CZuFaxXml& document) override {
    if constexpr (std::is_same_v<decltype(Appended), std::nullptr_t>) {
      return CFaxXsdFactory::CreateRootElement(document);
    } else {
      (document.*Appended).append();
      return S_OK;
    }
  }
  HRESULT IsExpectedRootElementPresent(CZuFaxXml& document) override {
    return (document.*Checked).exists() ? S_OK : E_FAIL;
  }
  // A payload without a place for its document is refused before anything is built.
  HRESULT CreateEmptyDocument(IXmlDocument** document) override {
    if (!document) return E_ACCESSDENIED;
    return CFaxXsdFactory::CreateEmptyDocument(document);
  }
};

#define ZU_FAX_FACTORY(Class, Checked, Appended)                              \
  class Class : public CFaxRootFactory<&CZuFaxXml::Checked, Appended> {      \
   public:                                                                  \
    Class();                                                                \
    ~Class() override;                                                      \
    const char* GetTypeName() const override { return #Class; }             \
  }

ZU_FAX_FACTORY(CFaxConfigCapXmlDocumentFactory, FaxConfigCap, nullptr);
ZU_FAX_FACTORY(CFaxConfigDynXmlDocumentFactory, FaxConfigDyn, &CZuFaxXml::FaxConfigDyn);
ZU_FAX_FACTORY(CFaxTestCapXmlDocumentFactory, FaxTestCap, nullptr);
ZU_FAX_FACTORY(CFaxTestDynXmlDocumentFactory, FaxTestDyn, &CZuFaxXml::FaxTestDyn);
ZU_FAX_FACTORY(CDovecastXmlDocumentFactory, DovecastDyn, &CZuFaxXml::DovecastDyn);
ZU_FAX_FACTORY(CFaxBlockListCapXmlDocumentFactory, FaxBlockListCap, nullptr);
ZU_FAX_FACTORY(CFaxBlockListDynXmlDocumentFactory, FaxBlockListDyn, &CZuFaxXml::FaxBlockListDyn);
ZU_FAX_FACTORY(CFaxActivityLogCapXmlDocumentFactory, FaxActivityLogCap, nullptr);
ZU_FAX_FACTORY(CFaxActivityLogDynXmlDocumentFactory, FaxActivityLogDyn, &CZuFaxXml::FaxActivityLogDyn);
ZU_FAX_FACTORY(CFaxPhoneBookCapXmlDocumentFactory, FaxPhoneBookCap, nullptr);
// A fetched phone book has the book as its root; every new document of the type is one entry.
ZU_FAX_FACTORY(CFaxPhoneBookDynXmlDocumentFactory, FaxPhoneBookDyn, &CZuFaxXml::FaxPhoneBookEntry);
ZU_FAX_FACTORY(CCallerIdListXmlDocumentFactory, CallerIdList, nullptr);
ZU_FAX_FACTORY(CFaxUploadCapXmlDocumentFactory, FaxUploadCap, nullptr);
ZU_FAX_FACTORY(CFaxUploadDynXmlDocumentFactory, FaxUploadDyn, &CZuFaxXml::FaxUploadDyn);
ZU_FAX_FACTORY(CConsumableConfigCapXmlDocumentFactory, ConsumableConfigCap, nullptr);
ZU_FAX_FACTORY(CVedraAddressBooksXmlDocumentFactory, AddressBooks, &CZuFaxXml::AddressBooks);
ZU_FAX_FACTORY(CVedraAddressBookEntriesDocumentFactory, AddressBookEntries, &CZuFaxXml::AddressBookEntries);
ZU_FAX_FACTORY(CVedraAddressBookGroupsDocumentFactory, AddressBookGroup, &CZuFaxXml::AddressBookGroup);
ZU_FAX_FACTORY(CVedraAddressBookContactsXmlDocumentFactory, AddressBookContact, &CZuFaxXml::AddressBookContact);
ZU_FAX_FACTORY(CVedraAddressBooksCapXmlDocumentFactory, AddressBooksCap, nullptr);
ZU_FAX_FACTORY(CVedraAddressBookContactCapXmlDocumentFactory, AddressBookContactCap, nullptr);
ZU_FAX_FACTORY(CVedraAddressBookEntriesCapXmlDocumentFactory, AddressBookEntriesCap, nullptr);
ZU_FAX_FACTORY(CVedraAddressBookGroupCapXmlDocumentFactory, AddressBookGroupCap, nullptr);

#undef ZU_FAX_FACTORY

// The list of received faxes offered for upload: a jobs list of the common binding, only read.
class CFaxUploadJobsXmlDocumentFactory : public CVedraRootFactory<&CZuVedraXml::JobList, false> {
 public:
  CFaxUploadJobsXmlDocumentFactory();
  ~CFaxUploadJobsXmlDocumentFactory() override;
  const char* GetTypeName() const override { return "CFaxUploadJobsXmlDocumentFactory"; }
};

}  // namespace ZuDeviceModel
