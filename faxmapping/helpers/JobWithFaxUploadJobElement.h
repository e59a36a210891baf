#pragma once
// A received fax offered for upload: the job with its fu:FaxUploadJob child.
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/JobWithXsAnyElement.h"

namespace ZuDeviceModel {

class CJobWithFaxUploadJobElement : public CJobWithXsAnyElement<ZuFaxXml::fu::CFaxUploadJob> {
 public:
  explicit CJobWithFaxUploadJobElement(const ZuVedraXml::jobs::CJob& job)
      : CJobWithXsAnyElement(job, u"FaxUploadJob") {}
  ~CJobWithFaxUploadJobElement() override = default;
};

}  // namespace ZuDeviceModel
