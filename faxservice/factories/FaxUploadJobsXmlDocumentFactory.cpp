/*
 * Binds the VedraJobEvent type name to Jobs.xsd. Unlike the other factories of this folder shown
 * here, it derives from CVedraRootFactory, and the aggregator skips it when memory runs out.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxUploadJobsXmlDocumentFactory::CFaxUploadJobsXmlDocumentFactory() : CVedraRootFactory(Resources::VedraJobEvent.TypeName(), u"Jobs.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadJobsXmlDocumentFactory::CFaxUploadJobsXmlDocumentFactory");
}

CFaxUploadJobsXmlDocumentFactory::~CFaxUploadJobsXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadJobsXmlDocumentFactory::~CFaxUploadJobsXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
