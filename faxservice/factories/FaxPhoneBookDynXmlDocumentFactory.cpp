/*
 * Specialises the fax root factory for the VedraFaxPhoneBookDyn type name and FaxPhoneBookDyn.xsd.
 * This is separate from the address book factories, which have their own manifest and steps later
 * in the aggregator's table.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxPhoneBookDynXmlDocumentFactory::CFaxPhoneBookDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxPhoneBookDyn.TypeName(), u"FaxPhoneBookDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxPhoneBookDynXmlDocumentFactory::CFaxPhoneBookDynXmlDocumentFactory");
}

CFaxPhoneBookDynXmlDocumentFactory::~CFaxPhoneBookDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxPhoneBookDynXmlDocumentFactory::~CFaxPhoneBookDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
