/*
 * Implements the binding's reads and writes straight on the DOM. A child is found by walking the
 * owner's children in order and testing each against a member row; values pass between node text
 * and C++ types through the platform's parse and format functions. The typed setters format first
 * and then go through SetTextValue. A document object holds the DOM document as its node, so a
 * load or CreateDocument has to come before calls that go through Node(), which raises E_POINTER
 * while the node is null.
 */
#include "datamodel/vedraxml/TypeBase.h"

#include "datamodel/vedraxml/VedraXmlTypes.h"

namespace ZuVedraXml {

using altova::NodeType;
using altova::meta::MemberRow;

namespace {

constexpr char16_t kXsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";

}  // namespace

bool MatchesMember(const XmlNode& child, const MemberRow& member) {
  const NodeType type = child.Type();
  if (member.kind == altova::meta::kTextMember) return type == NodeType::Text || type == NodeType::CData;
  return type == NodeType::Element && child.LocalName() == member.localName;
}

// skip counts matching children only, because the decrement runs just when MatchesMember is true:
// skip 1 returns the second match. With too few matches the result is a null node.
XmlNode FindMember(const XmlNode& owner, const MemberRow& member, size_t skip) {
  for (XmlNode c = owner.FirstChild(); c; c = c.NextSibling()) {
    if (MatchesMember(c, member) && skip-- == 0) return c;
  }
  return {};
}

XmlNode NextMember(const XmlNode& after, const MemberRow& member) {
  for (XmlNode c = after.NextSibling(); c; c = c.NextSibling())
    if (MatchesMember(c, member)) return c;
  return {};
}

size_t CountMembers(const XmlNode& owner, const MemberRow& member) {
  size_t n = 0;
  for (XmlNode c = owner.FirstChild(); c; c = c.NextSibling()) n += MatchesMember(c, member);
  return n;
}

void GetEnumerationFacets(const altova::meta::TypeRow& type, std::vector<std::u16string>& values) {
  values = altova::meta::EnumerationFacets(type);
}

bool MemberIterator::MoveNext() {
  // Once past the last match the iterator stays there, and no sibling is sought from a null node.
  if (m_current.IsNull()) return false;
  m_current = NextMember(m_current, *m_member);
  return !m_current.IsNull();
}

const XmlNode& TypeBase::Node() const {
  if (m_node.IsNull()) _com_issue_error(E_POINTER);
  return m_node;
}

void TypeBase::GetMemberValue(std::u16string& out, const XmlNode& node, const MemberRow&) const {
  if (node.IsNull()) _com_issue_error(E_POINTER);
  out = node.Text();
}

std::u16string TypeBase::GetTextValue(uint32_t member) const {
  std::u16string text;
  GetMemberValue(text, m_node, binder.members[member]);
  return text;
}

std::vector<uint8_t> TypeBase::GetHexBinaryValue(uint32_t member) const {
  return altova::ParseHexBinary(GetTextValue(member));
}

int64_t TypeBase::GetIntValue() const {
  return altova::ParseInteger(Node().Text());
}

altova::DateTime TypeBase::GetDateTimeValue() const {
  return altova::ParseDateTime(Node().Text());
}

bool TypeBase::GetBoolValue() const {
  return altova::ParseBoolean(Node().Text());
}

void TypeBase::SetTextValue(std::u16string_view text) {
  // A copy of the handle, since Node() returns a const reference; the write still reaches the
  // shared DOM node.
  XmlNode node = Node();
  node.SetText(text);
}

void TypeBase::SetIntValue(int64_t value) {
  SetTextValue(altova::FormatInteger(value));
}

void TypeBase::SetUIntValue(uint64_t value) {
  SetTextValue(altova::FormatUnsigned(value));
}

void TypeBase::SetBoolValue(bool value) {
  SetTextValue(altova::FormatBoolean(value));
}

void TypeBase::SetDateTimeValue(const altova::DateTime& value) {
  SetTextValue(altova::FormatDateTime(value));
}

void DocumentBase::LoadDocument(const std::u16string& location) {
  // m_node is assigned only after LoadFile returns, so an exception leaves the former document in
  // place.
  m_node = altova::XmlDocument::LoadFile(location);
}

void DocumentBase::LoadFromString(std::string_view bytes) {
  m_node = altova::XmlDocument::LoadBytes(bytes);
}

void DocumentBase::CreateDocument() {
  m_node = altova::XmlDocument::Create();
}

void DocumentBase::DestroyDocument() {
  // Called for its null check alone: a second destroy raises E_POINTER.
  Node();
  m_node = XmlNode();
}

void DocumentBase::SetSchemaLocation(const std::u16string& xsdName) {
  XmlNode root = Node().DocumentElement();
  if (root.IsNull())
    throw altova::InvalidOperationException(u"You have to add a root element before setting schema location.");
  // xsi:schemaLocation takes pairs of namespace and location, so a root without a namespace needs
  // the other attribute.
  const std::u16string uri = root.NamespaceUri();
  if (uri.empty())
    root.SetAttribute(kXsiNamespace, u"xsi:noNamespaceSchemaLocation", xsdName);
  else
    root.SetAttribute(kXsiNamespace, u"xsi:schemaLocation", uri + u" " + xsdName);
}

void DocumentBase::SaveToString(std::string& out, bool format, const std::u16string& encoding) const {
  out = altova::XmlDocument::Save(Node(), altova::XmlDocument::EncodingFromName(encoding), format);
}

}  // namespace ZuVedraXml
