/*
 * Converts the text of an element or member on each call; nothing is cached here.
 */
#include "faxmapping/faxxml/FaxTypeBase.h"

#include "faxmapping/faxxml/FaxXmlTypes.h"

namespace ZuFaxXml {

bool TypeBase::GetBoolValue() const {
  const std::u16string text = Node().Text();
  // The comparison is exact, so "False" with a capital counts as true.
  return !(text == u"false" || text == u"0");
}

int32_t TypeBase::GetInt32Value() const { return altova::ParseInt32(Node().Text()); }

std::u16string TypeBase::ValueText(uint32_t member) const {
  std::u16string text;
  GetMemberValue(text, m_node, members[member]);
  return text;
}

}  // namespace ZuFaxXml
