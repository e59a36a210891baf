#pragma once
// A jobs:Job element whose open-content child (a fax-schema element such as pf:DovecastStatus) is found by its
// local name.
#include <cstdio>
#include <string>

#include "datamodel/vedraxml/VedraXml.h"
#include "platform/base/WinError.h"
#include "platform/base/Utf.h"
#include "platform/xml/XmlException.h"

namespace ZuDeviceModel {

// The first four children of a job are JobUrl, JobCategory, JobState and JobStateUpdate.
constexpr size_t kJobXsAnyStartIndex = 4;

template <class T>
class CJobWithXsAnyElement : public ZuVedraXml::jobs::CJob {
 public:
  // Everything up to and including the first ':' of the name is dropped; a null name counts as empty.
  CJobWithXsAnyElement(const ZuVedraXml::jobs::CJob& job, const char16_t* pszName) : ZuVedraXml::jobs::CJob(job) {
    m_wsName = LocalName(pszName ? std::u16string(pszName) : std::u16string());
  }
  virtual ~CJobWithXsAnyElement() = default;

  // S_OK when the child is known afterwards, E_FAIL otherwise. Children are examined from the start index
  // (counted from 0) and compared by local name, exactly.
  HRESULT FindXsAnyElement(size_t nStart) {
    if (!m_Child.IsNull()) return S_OK;
    try {
      const altova::XmlNode job = GetNode();
      const size_t count = job.ChildCount();
      for (size_t i = nStart; i < count; ++i) {
        const altova::XmlNode child = job.Child(i);
        if (!child.IsNull() && LocalName(child.Name()) == m_wsName) {
          m_Child = child;
          break;
        }
      }
    } catch (...) {
      // A failure of the DOM ends the search without a child.
    }
    return m_Child.IsNull() ? E_FAIL : S_OK;
  }

  // The child, found from the fifth child node when not yet known; altova::DataSourceUnavailableException when
  // there is none.
  T GetXsAnyElement() {
    if (FAILED(FindXsAnyElement(kJobXsAnyStartIndex))) {
      char text[300];
      std::snprintf(text, sizeof text, "Unable to access xs:any element named \"%.259s\"", zu::ToUtf8(m_wsName).c_str());
      throw altova::DataSourceUnavailableException(zu::ToUtf16(text));
    }
    return T(m_Child);
  }

  const std::u16string& GetXsAnyName() const { return m_wsName; }

 private:
  static std::u16string LocalName(const std::u16string& wsName) {
    const size_t colon = wsName.find(u':');
    return colon == std::u16string::npos ? wsName : wsName.substr(colon + 1);
  }

  std::u16string m_wsName;
  altova::XmlNode m_Child;
};

}  // namespace ZuDeviceModel
