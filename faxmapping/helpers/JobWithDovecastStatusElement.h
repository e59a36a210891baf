#pragma once
// The job of a fax from the computer, with its pf:DovecastStatus child.
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/JobWithXsAnyElement.h"

namespace ZuDeviceModel {

class CJobWithDovecastStatusElement : public CJobWithXsAnyElement<ZuFaxXml::pf::CDovecastStatus> {
 public:
  explicit CJobWithDovecastStatusElement(const ZuVedraXml::jobs::CJob& job)
      : CJobWithXsAnyElement(job, u"pf:DovecastStatus") {}
  ~CJobWithDovecastStatusElement() override = default;
};

}  // namespace ZuDeviceModel
