/*
 * Configures the fax root factory for the VedraFaxBlockListCap type name with FaxBlockListCap.xsd
 * as its schema. The constructor takes no arguments, which lets the aggregator's NoThrow template
 * create it like the other fax factories.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxBlockListCapXmlDocumentFactory::CFaxBlockListCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxBlockListCap.TypeName(), u"FaxBlockListCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxBlockListCapXmlDocumentFactory::CFaxBlockListCapXmlDocumentFactory");
}

CFaxBlockListCapXmlDocumentFactory::~CFaxBlockListCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxBlockListCapXmlDocumentFactory::~CFaxBlockListCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
