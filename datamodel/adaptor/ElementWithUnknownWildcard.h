#pragma once
// Lists the child elements of a generated element that its schema type does not name: elements of other schemas
// that the binding cannot reach by itself.
#include <string>
#include <vector>

#include "datamodel/adaptor/ElementWithXsAnyWildcard.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel {

struct UnknownElementInfo {
  // Index among all child nodes of the element, from 0.
  DWORD ulPosition = 0;
  // As the document writes it, prefix included.
  std::u16string wsQualifiedName;
  std::u16string wsNamespaceUri;
  DWORD ulChildCount = 0;
  // The text of a single text child; empty otherwise.
  std::u16string wsText;
};

template <class Extended>
class CElementWithUnknownWildcard : public Extended {
 public:
  explicit CElementWithUnknownWildcard(const ZuVedraXml::TypeBase& element) : Extended(element.GetNode()) {
    const altova::meta::TypeRow& type = Extended::StaticInfo();
    for (uint32_t m = type.firstMember; m < type.endMember; ++m) {
      const altova::meta::MemberRow& row = ZuVedraXml::binder.members[m];
      if (row.kind == altova::meta::kElementMember) m_KnownMembers.push_back(&row);
    }
  }
  virtual ~CElementWithUnknownWildcard() = default;

  HRESULT GetUnknownElements(std::vector<UnknownElementInfo>& list) const {
    list.clear();
    const altova::XmlNode node = this->GetNode();
    if (node.IsNull()) return S_OK;
    const size_t count = node.ChildCount();
    for (size_t i = 0; i < count; ++i) {
      const altova::XmlNode child = node.Child(i);
      if (child.IsNull() || child.Type() != altova::NodeType::Element) continue;
      const std::u16string name = child.Name();
      if (name.empty()) continue;
      std::u16string local = name;
      RemoveNamespacePrefix(local);
      if (IsKnown(local)) continue;
      UnknownElementInfo info;
      info.ulPosition = static_cast<DWORD>(i);
      info.wsQualifiedName = name;
      info.wsNamespaceUri = child.NamespaceUri();
      info.ulChildCount = static_cast<DWORD>(child.ChildCount());
      if (info.ulChildCount == 1) {
        const altova::XmlNode only = child.FirstChild();
        if (only.Type() == altova::NodeType::Text) info.wsText = only.Text();
      }
      list.push_back(std::move(info));
    }
    return S_OK;
  }

 private:
  bool IsKnown(const std::u16string& local) const {
    for (const altova::meta::MemberRow* row : m_KnownMembers)
      if (local == row->localName) return true;
    return false;
  }

  std::vector<const altova::meta::MemberRow*> m_KnownMembers;
};

}  // namespace ZuDeviceModel
