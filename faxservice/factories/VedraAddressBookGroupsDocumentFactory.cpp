/*
 * Connects the AddressBookGroup root, used both to check a parsed document and to start a new one,
 * with its resource type and schema name.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The class name is plural, but type and root are the singular group.
CVedraAddressBookGroupsDocumentFactory::CVedraAddressBookGroupsDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookGroup.TypeName(), u"VEDRAAddressBook.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookGroupsDocumentFactory::CVedraAddressBookGroupsDocumentFactory");
}

CVedraAddressBookGroupsDocumentFactory::~CVedraAddressBookGroupsDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookGroupsDocumentFactory::~CVedraAddressBookGroupsDocumentFactory"); }

}  // namespace ZuDeviceModel
