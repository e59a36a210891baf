/*
 * Supplies the VedraFaxConfigDyn type name and FaxConfigDyn.xsd to the fax root factory, which
 * does the remaining work; the constructor and destructor bodies only log, so neither holds a
 * resource of its own.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxConfigDynXmlDocumentFactory::CFaxConfigDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxConfigDyn.TypeName(), u"FaxConfigDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxConfigDynXmlDocumentFactory::CFaxConfigDynXmlDocumentFactory");
}

CFaxConfigDynXmlDocumentFactory::~CFaxConfigDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxConfigDynXmlDocumentFactory::~CFaxConfigDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
