/*
 * Passes the VedraFaxUploadDyn type name and FaxUploadDyn.xsd to the fax root factory. The upload
 * jobs are not covered by this pair; they have a factory of their own with another base.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxUploadDynXmlDocumentFactory::CFaxUploadDynXmlDocumentFactory() : CFaxRootFactory(Resources::VedraFaxUploadDyn.TypeName(), u"FaxUploadDyn.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadDynXmlDocumentFactory::CFaxUploadDynXmlDocumentFactory");
}

CFaxUploadDynXmlDocumentFactory::~CFaxUploadDynXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxUploadDynXmlDocumentFactory::~CFaxUploadDynXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
