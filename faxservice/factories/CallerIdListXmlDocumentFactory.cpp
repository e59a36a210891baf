/*
 * Ties the inherited root factory to the type name of the VedraCallerIdList resource and to
 * CallerIdList.xsd; both are fixed at construction, and the class's own code adds nothing but a
 * log line at each end of its life.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CCallerIdListXmlDocumentFactory::CCallerIdListXmlDocumentFactory() : CFaxRootFactory(Resources::VedraCallerIdList.TypeName(), u"CallerIdList.xsd") {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCallerIdListXmlDocumentFactory::CCallerIdListXmlDocumentFactory");
}

CCallerIdListXmlDocumentFactory::~CCallerIdListXmlDocumentFactory() { ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CCallerIdListXmlDocumentFactory::~CCallerIdListXmlDocumentFactory"); }

}  // namespace ZuDeviceModel
