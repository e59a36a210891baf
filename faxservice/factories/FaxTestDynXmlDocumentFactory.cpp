/*
 * Connects the VedraFaxTestDyn type name with FaxTestDyn.xsd through the fax root factory. Type
 * name and schema must change together, since the base gets them as one pair.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxTestDynXmlDocumentFactory::CFaxTestDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxTestDyn.TypeName(), u"FaxTestDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxTestDynXmlDocumentFactory::CFaxTestDynXmlDocumentFactory");
}

CFaxTestDynXmlDocumentFactory::~CFaxTestDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxTestDynXmlDocumentFactory::~CFaxTestDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
