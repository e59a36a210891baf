/*
 * Gives the fax root factory the VedraFaxActivityLogCap type name and its schema,
 * FaxActivityLogCap.xsd. The two arguments belong together and differ from those of the Dyn
 * factory, which the aggregator registers right after this one.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxActivityLogCapXmlDocumentFactory::CFaxActivityLogCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxActivityLogCap.TypeName(), u"FaxActivityLogCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxActivityLogCapXmlDocumentFactory::CFaxActivityLogCapXmlDocumentFactory");
}

CFaxActivityLogCapXmlDocumentFactory::~CFaxActivityLogCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxActivityLogCapXmlDocumentFactory::~CFaxActivityLogCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
