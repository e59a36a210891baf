/*
 * Sets up a CFaxRootFactory with the VedraConsumableConfigCap type name and
 * ConsumableConfigCap.xsd, and logs construction and destruction. The aggregator allocates it
 * without throwing, so a failed allocation reaches RegisterXsdFactory as a null pointer.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CConsumableConfigCapXmlDocumentFactory::CConsumableConfigCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraConsumableConfigCap.TypeName(), u"ConsumableConfigCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CConsumableConfigCapXmlDocumentFactory::CConsumableConfigCapXmlDocumentFactory");
}

CConsumableConfigCapXmlDocumentFactory::~CConsumableConfigCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CConsumableConfigCapXmlDocumentFactory::~CConsumableConfigCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
