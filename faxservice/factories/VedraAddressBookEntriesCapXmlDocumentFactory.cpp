/*
 * Sets up the read-only factory for the AddressBookEntriesCap document: a parsed one must have
 * that root, and asking for a new one ends in E_FAIL.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// Only the type name passed here differs from the other capability factories; the schema name is
// the same.
CVedraAddressBookEntriesCapXmlDocumentFactory::CVedraAddressBookEntriesCapXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookEntriesCap.TypeName(), u"VEDRAAddressBookCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookEntriesCapXmlDocumentFactory::CVedraAddressBookEntriesCapXmlDocumentFactory");
}

CVedraAddressBookEntriesCapXmlDocumentFactory::~CVedraAddressBookEntriesCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookEntriesCapXmlDocumentFactory::~CVedraAddressBookEntriesCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
