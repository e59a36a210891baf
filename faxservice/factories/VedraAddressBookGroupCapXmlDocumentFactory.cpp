/*
 * Names the resource type and schema for reading the AddressBookGroupCap document, which this
 * factory can parse and check but not create.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The nullptr given as Appended in the class declaration is what makes it read-only, not these
// arguments.
CVedraAddressBookGroupCapXmlDocumentFactory::CVedraAddressBookGroupCapXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookGroupCap.TypeName(), u"VEDRAAddressBookCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookGroupCapXmlDocumentFactory::CVedraAddressBookGroupCapXmlDocumentFactory");
}

CVedraAddressBookGroupCapXmlDocumentFactory::~CVedraAddressBookGroupCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookGroupCapXmlDocumentFactory::~CVedraAddressBookGroupCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
