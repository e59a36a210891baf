/*
 * Gives the fax root factory the VedraFaxActivityLogDyn type name and its schema,
 * FaxActivityLogDyn.xsd. Apart from these two values and the log lines, the behaviour is
 * inherited, so a change of resource or schema is made here.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxActivityLogDynXmlDocumentFactory::CFaxActivityLogDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxActivityLogDyn.TypeName(), u"FaxActivityLogDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxActivityLogDynXmlDocumentFactory::CFaxActivityLogDynXmlDocumentFactory");
}

CFaxActivityLogDynXmlDocumentFactory::~CFaxActivityLogDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxActivityLogDynXmlDocumentFactory::~CFaxActivityLogDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
