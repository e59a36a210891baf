/*
 * Lets the service read the AddressBooksCap document by naming its resource type and schema; new
 * documents of this type are refused with E_FAIL.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// Type name and checked root must describe the same document, or every parse fails the root check.
CVedraAddressBooksCapXmlDocumentFactory::CVedraAddressBooksCapXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBooksCap.TypeName(), u"VEDRAAddressBookCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBooksCapXmlDocumentFactory::CVedraAddressBooksCapXmlDocumentFactory");
}

CVedraAddressBooksCapXmlDocumentFactory::~CVedraAddressBooksCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBooksCapXmlDocumentFactory::~CVedraAddressBooksCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
