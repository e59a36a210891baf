#pragma once
// Reaches a named child element in the open ("xs:any") content of a generated element: the search skips the
// children that the schema requires in front and compares local names only.
#include <string>

#include "datamodel/vedraxml/VedraXml.h"
#include "platform/base/WideFormat.h"

namespace ZuDeviceModel {

// Keeps the part after the first colon; a name without one is unchanged.
void RemoveNamespacePrefix(std::u16string& name);

template <class Extended, class Wanted>
class CElementWithXsAnyWildcard : public Extended {
 public:
  CElementWithXsAnyWildcard(const ZuVedraXml::TypeBase& element, std::u16string wildcardName)
      : Extended(element.GetNode()), m_wsWildcardName(std::move(wildcardName)), m_iStartIndex(RequiredCount()) {
    RemoveNamespacePrefix(m_wsWildcardName);
  }
  virtual ~CElementWithXsAnyWildcard() = default;

  // Never raises: a failure of the DOM ends the search without a result.
  void FindXsAnyElement() {
    try {
      const altova::XmlNode node = this->GetNode();
      if (node.IsNull()) return;
      const size_t count = node.ChildCount();
      for (size_t i = m_iStartIndex < 0 ? 0 : static_cast<size_t>(m_iStartIndex); i < count; ++i) {
        const altova::XmlNode child = node.Child(i);
        if (child.IsNull() || child.Type() != altova::NodeType::Element) continue;
        std::u16string name = child.Name();
        RemoveNamespacePrefix(name);
        if (name == m_wsWildcardName) {
          m_WildcardElement = Wanted(child);
          return;
        }
      }
    } catch (...) {
    }
  }

  bool HasXsAnyElement() {
    if (m_WildcardElement.IsNull()) FindXsAnyElement();
    return !m_WildcardElement.IsNull();
  }

  // Raises the runtime's DataSourceUnavailableException when there is no such child.
  Wanted GetXsAnyElement() {
    if (!HasXsAnyElement()) {
      std::u16string message = zu::FormatW(u"Unable to access xs:any element named \"%s\"", m_wsWildcardName.c_str());
      if (message.size() > 259) message.resize(259);
      throw altova::DataSourceUnavailableException(message);
    }
    return m_WildcardElement;
  }

  const std::u16string& WildcardName() const { return m_wsWildcardName; }
  int StartIndex() const { return m_iStartIndex; }

 private:
  // The element members of the extended type that must occur: the schema puts them ahead of the open content.
  static int RequiredCount() {
    const altova::meta::TypeRow& type = Extended::StaticInfo();
    int n = 0;
    for (uint32_t m = type.firstMember; m < type.endMember; ++m) {
      const altova::meta::MemberRow& row = ZuVedraXml::binder.members[m];
      if (row.kind == altova::meta::kElementMember && row.minOccurs == 1) ++n;
    }
    return n;
  }

  std::u16string m_wsWildcardName;
  Wanted m_WildcardElement;
  int m_iStartIndex;
};

// A manifest whose open content holds its resource map.
class CManifestWithResourceMapElement
    : public CElementWithXsAnyWildcard<ZuVedraXml::CManifestType, ZuVedraXml::map::CResourceMap> {
 public:
  explicit CManifestWithResourceMapElement(const ZuVedraXml::CManifestType& manifest);
  ~CManifestWithResourceMapElement() override = default;
};

}  // namespace ZuDeviceModel
