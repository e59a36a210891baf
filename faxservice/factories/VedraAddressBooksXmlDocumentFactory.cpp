/*
 * Prepares the factory that checks the AddressBooks root of a parsed document and appends the same
 * root to a new one.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// Shares its schema name with the contact, entries and group factories, which differ in type name
// and root.
CVedraAddressBooksXmlDocumentFactory::CVedraAddressBooksXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBooks.TypeName(), u"VEDRAAddressBook.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBooksXmlDocumentFactory::CVedraAddressBooksXmlDocumentFactory");
}

CVedraAddressBooksXmlDocumentFactory::~CVedraAddressBooksXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBooksXmlDocumentFactory::~CVedraAddressBooksXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
