/*
 * Configures the fax root factory for the VedraFaxBlockListDyn type name with FaxBlockListDyn.xsd
 * as its schema. It is registered separately from the Cap factory, so a failure to register one
 * does not keep the other from being tried.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxBlockListDynXmlDocumentFactory::CFaxBlockListDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxBlockListDyn.TypeName(), u"FaxBlockListDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxBlockListDynXmlDocumentFactory::CFaxBlockListDynXmlDocumentFactory");
}

CFaxBlockListDynXmlDocumentFactory::~CFaxBlockListDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxBlockListDynXmlDocumentFactory::~CFaxBlockListDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
