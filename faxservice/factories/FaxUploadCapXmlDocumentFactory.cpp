/*
 * Passes the VedraFaxUploadCap type name and FaxUploadCap.xsd to the fax root factory and logs
 * when an instance comes and goes. The aggregator creates one instance per run of Initialize.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxUploadCapXmlDocumentFactory::CFaxUploadCapXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxUploadCap.TypeName(), u"FaxUploadCap.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadCapXmlDocumentFactory::CFaxUploadCapXmlDocumentFactory");
}

CFaxUploadCapXmlDocumentFactory::~CFaxUploadCapXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadCapXmlDocumentFactory::~CFaxUploadCapXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
