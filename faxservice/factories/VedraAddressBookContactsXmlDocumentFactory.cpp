/*
 * Supplies the factory that reads a single AddressBookContact document and also builds a new one,
 * whose root is appended by the template.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// Despite the plural class name, the resource type and the root both stand for one contact.
CVedraAddressBookContactsXmlDocumentFactory::CVedraAddressBookContactsXmlDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookContact.TypeName(), u"VEDRAAddressBook.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookContactsXmlDocumentFactory::CVedraAddressBookContactsXmlDocumentFactory");
}

CVedraAddressBookContactsXmlDocumentFactory::~CVedraAddressBookContactsXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookContactsXmlDocumentFactory::~CVedraAddressBookContactsXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
