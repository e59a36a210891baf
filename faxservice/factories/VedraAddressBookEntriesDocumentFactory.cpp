/*
 * Gives the AddressBookEntries document its resource type and schema name, both for checking a
 * parsed root and for building a payload with that root.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

// The schema name is the one without Cap, as this factory handles the data.
CVedraAddressBookEntriesDocumentFactory::CVedraAddressBookEntriesDocumentFactory() : CFaxRootFactory(Resources::AddrAddressBookEntries.TypeName(), u"VEDRAAddressBook.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookEntriesDocumentFactory::CVedraAddressBookEntriesDocumentFactory");
}

CVedraAddressBookEntriesDocumentFactory::~CVedraAddressBookEntriesDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CVedraAddressBookEntriesDocumentFactory::~CVedraAddressBookEntriesDocumentFactory"); }

}  // namespace ZuDeviceModel
