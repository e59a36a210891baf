/*
 * Supplies the VedraFaxConfigCap type name and FaxConfigCap.xsd to the fax root factory. In the
 * aggregator's table it follows the two fixed manifest steps and is the first of the fax factories
 * created.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxConfigCapXmlDocumentFactory::CFaxConfigCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxConfigCap.TypeName(), u"FaxConfigCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxConfigCapXmlDocumentFactory::CFaxConfigCapXmlDocumentFactory");
}

CFaxConfigCapXmlDocumentFactory::~CFaxConfigCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxConfigCapXmlDocumentFactory::~CFaxConfigCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
