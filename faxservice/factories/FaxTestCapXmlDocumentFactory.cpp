/*
 * Connects the VedraFaxTestCap type name with FaxTestCap.xsd through the fax root factory. An
 * allocation failure gives the aggregator a null pointer to register, not a skipped step.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxTestCapXmlDocumentFactory::CFaxTestCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxTestCap.TypeName(), u"FaxTestCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxTestCapXmlDocumentFactory::CFaxTestCapXmlDocumentFactory");
}

CFaxTestCapXmlDocumentFactory::~CFaxTestCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxTestCapXmlDocumentFactory::~CFaxTestCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
