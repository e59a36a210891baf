/*
 * Pairs the VedraDovecastDyn type name with DovecastDyn.xsd in the fax root factory. The
 * aggregator treats this factory as optional: if memory runs out here, it is traced and left out.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CDovecastXmlDocumentFactory::CDovecastXmlDocumentFactory() : CFaxRootFactory(Resources::VedraDovecastDyn.TypeName(), u"DovecastDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDovecastXmlDocumentFactory::CDovecastXmlDocumentFactory");
}

CDovecastXmlDocumentFactory::~CDovecastXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CDovecastXmlDocumentFactory::~CDovecastXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
