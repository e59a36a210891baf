/*
 * Ties the AddressBookContactCap root of the fax binding to its resource type and schema name, so
 * that a parsed document without that root fails the check with E_FAIL.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The other address-book capability factories pass the same schema name.
CVedraAddressBookContactCapXmlDocumentFactory::CVedraAddressBookContactCapXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookContactCap.TypeName(), u"VEDRAAddressBookCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookContactCapXmlDocumentFactory::CVedraAddressBookContactCapXmlDocumentFactory");
}

CVedraAddressBookContactCapXmlDocumentFactory::~CVedraAddressBookContactCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookContactCapXmlDocumentFactory::~CVedraAddressBookContactCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
