/*
 * Specialises the fax root factory for the VedraFaxPhoneBookCap type name and FaxPhoneBookCap.xsd.
 * No state is added here: the base receives both values before the constructor body writes its log
 * line.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxPhoneBookCapXmlDocumentFactory::CFaxPhoneBookCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxPhoneBookCap.TypeName(), u"FaxPhoneBookCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxPhoneBookCapXmlDocumentFactory::CFaxPhoneBookCapXmlDocumentFactory");
}

CFaxPhoneBookCapXmlDocumentFactory::~CFaxPhoneBookCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxPhoneBookCapXmlDocumentFactory::~CFaxPhoneBookCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
