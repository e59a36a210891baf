#pragma once
// The fax test's job with its faxtestdyn:FaxTestStatus child.
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/JobWithXsAnyElement.h"

namespace ZuDeviceModel {

class CJobWithFaxTestStatusElement : public CJobWithXsAnyElement<ZuFaxXml::faxtestdyn::CFaxTestStatus> {
 public:
  explicit CJobWithFaxTestStatusElement(const ZuVedraXml::jobs::CJob& job)
      : CJobWithXsAnyElement(job, u"FaxTestStatus") {}
  ~CJobWithFaxTestStatusElement() override = default;
};

}  // namespace ZuDeviceModel
