/*
 * Implements a node handle over a libxml2 tree. A handle pairs a raw node pointer with a shared
 * reference to the document, and navigation and append methods pass that reference on to the
 * handles they return, which keeps the tree alive while one of them exists. Strings are UTF-16 at
 * the interface and UTF-8 in the tree, converted by Wide, Narrow and X. A null handle raises an
 * error before the node is touched, and the modifying methods throw InvalidOperationException for
 * node types they do not serve.
 */
#include "platform/xml/XmlNode.h"

#include <libxml/tree.h>

#include "platform/com/ComError.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlInternal.h"

namespace altova {

using detail::Narrow;
using detail::Wide;
using detail::X;

namespace {

bool IsChildNode(const xmlNode* n) {
  return n->type != XML_ATTRIBUTE_NODE && n->type != XML_NAMESPACE_DECL;
}

// libxml2 types the document node apart from ordinary nodes; its children live in the same fields.
bool IsDocumentNode(const xmlNode* n) {
  return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

// The part of a qualified name after its prefix.
std::u16string_view LocalPart(std::u16string_view name) {
  // Only the first colon splits: "xml:lang" gives "lang", and "a:b:c" gives "b:c".
  size_t colon = name.find(u':');
  return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

// Matches prefixes as text and never compares namespace URIs. Without a colon in the name, the
// first attribute with that local name wins, whatever its prefix; ":lang" has an empty prefix and
// so finds only an unprefixed "lang".
xmlAttr* FindAttribute(const xmlNode* n, std::u16string_view name) {
  if (!n || n->type != XML_ELEMENT_NODE) return nullptr;
  const size_t colon = name.find(u':');
  const std::string local = Narrow(LocalPart(name));
  const std::string prefix = colon == std::u16string_view::npos ? std::string() : Narrow(name.substr(0, colon));
  for (xmlAttr* a = n->properties; a; a = a->next) {
    if (local != reinterpret_cast<const char*>(a->name)) continue;
    if (colon == std::u16string_view::npos) return a;
    const char* p = a->ns && a->ns->prefix ? reinterpret_cast<const char*>(a->ns->prefix) : "";
    if (prefix == p) return a;
  }
  return nullptr;
}

}  // namespace

void XmlNode::CheckNode() const {
  // A null handle is what an absent member gives; using it is a COM pointer error, as in the DOM it stands for.
  if (!node_) _com_issue_error(E_POINTER);
}

NodeType XmlNode::Type() const {
  CheckNode();
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      return NodeType::Element;
    case XML_ATTRIBUTE_NODE:
      return NodeType::Attribute;
    case XML_TEXT_NODE:
      return NodeType::Text;
    case XML_CDATA_SECTION_NODE:
      return NodeType::CData;
    case XML_PI_NODE:
      return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE:
      return NodeType::Comment;
    case XML_DOCUMENT_NODE:
      return NodeType::Document;
    default:
      return NodeType::Other;
  }
}

std::u16string XmlNode::Name() const {
  CheckNode();
  switch (node_->type) {
    case XML_TEXT_NODE:
      return u"#text";
    case XML_CDATA_SECTION_NODE:
      return u"#cdata-section";
    case XML_COMMENT_NODE:
      return u"#comment";
    case XML_DOCUMENT_NODE:
      return u"#document";
    default:
      break;
  }
  std::u16string name = Wide(node_->name);
  // The type test must come before ns is read, because other node structures, such as the
  // document's, need not have that field in the same place.
  if ((node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns && node_->ns->prefix)
    name = Wide(node_->ns->prefix) + u":" + name;
  return name;
}

std::u16string XmlNode::LocalName() const {
  CheckNode();
  if (node_->type != XML_ELEMENT_NODE && node_->type != XML_ATTRIBUTE_NODE && node_->type != XML_PI_NODE)
    return Name();
  return Wide(node_->name);
}

std::u16string XmlNode::Prefix() const {
  CheckNode();
  if ((node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns && node_->ns->prefix)
    return Wide(node_->ns->prefix);
  return {};
}

std::u16string XmlNode::NamespaceUri() const {
  CheckNode();
  if ((node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns)
    return Wide(node_->ns->href);
  return {};
}

std::u16string XmlNode::Text() const {
  CheckNode();
  if (IsDocumentNode(node_)) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    return root ? XmlNode(doc_, root).Text() : std::u16string();
  }
  // libxml2 returns an allocated copy that the caller owns, so it is released with xmlFree once
  // converted.
  xmlChar* content = xmlNodeGetContent(node_);
  std::u16string text = Wide(content);
  xmlFree(content);
  return text;
}

void XmlNode::SetText(std::u16string_view text) {
  CheckNode();
  if (IsDocumentNode(node_)) throw InvalidOperationException(u"A document has no text of its own.");
  const std::string utf8 = Narrow(text);
  if (node_->type == XML_ELEMENT_NODE) {
    // Replaces the children by one text node; the text is stored as written, not parsed as markup.
    xmlNodeSetContent(node_, nullptr);
    // The length counts UTF-8 bytes, not UTF-16 units: a single "é" passes 2.
    xmlAddChild(node_, xmlNewDocTextLen(doc_.get(), X(utf8), static_cast<int>(utf8.size())));
  } else {
    xmlNodeSetContentLen(node_, X(utf8), static_cast<int>(utf8.size()));
  }
}

XmlNode XmlNode::FirstChild() const {
  CheckNode();
  // libxml2 keeps an attribute's value as nodes below it; they are reached through Text or
  // Attribute, not as children.
  xmlNode* c = node_->type == XML_ATTRIBUTE_NODE ? nullptr : node_->children;
  while (c && !IsChildNode(c)) c = c->next;
  return c ? XmlNode(doc_, c) : XmlNode();
}

XmlNode XmlNode::NextSibling() const {
  CheckNode();
  // An attribute's next pointer leads to the element's next attribute, which is not a sibling in
  // the DOM sense.
  if (node_->type == XML_ATTRIBUTE_NODE || IsDocumentNode(node_)) return {};
  xmlNode* s = node_->next;
  while (s && !IsChildNode(s)) s = s->next;
  return s ? XmlNode(doc_, s) : XmlNode();
}

XmlNode XmlNode::Parent() const {
  CheckNode();
  // The root element's parent is the document node; the document itself has none and gives a null
  // handle.
  return node_->parent ? XmlNode(doc_, node_->parent) : XmlNode();
}

size_t XmlNode::ChildCount() const {
  size_t count = 0;
  for (XmlNode c = FirstChild(); c; c = c.NextSibling()) ++count;
  return count;
}

// Walks from the first child on every call, so a loop over indexes takes quadratic time where
// NextSibling takes one pass. With three children, index 3 steps past the last one and returns a
// null handle.
XmlNode XmlNode::Child(size_t index) const {
  XmlNode c = FirstChild();
  while (c && index--) c = c.NextSibling();
  return c;
}

XmlNode XmlNode::OwnerDocument() const {
  CheckNode();
  // The cast works because xmlDoc starts with the same common fields as xmlNode, type and children
  // among them.
  return XmlNode(doc_, reinterpret_cast<xmlNode*>(doc_.get()));
}

XmlNode XmlNode::DocumentElement() const {
  CheckNode();
  xmlNode* root = xmlDocGetRootElement(doc_.get());
  return root ? XmlNode(doc_, root) : XmlNode();
}

bool XmlNode::HasAttribute(std::u16string_view name) const {
  CheckNode();
  return FindAttribute(node_, name) != nullptr;
}

std::u16string XmlNode::Attribute(std::u16string_view name) const {
  CheckNode();
  xmlAttr* a = FindAttribute(node_, name);
  // An absent attribute and an empty value both give empty text; HasAttribute tells them apart.
  if (!a) return {};
  xmlChar* value = xmlNodeListGetString(doc_.get(), a->children, 1);
  std::u16string text = Wide(value);
  xmlFree(value);
  return text;
}

void XmlNode::SetAttribute(std::u16string_view namespaceUri, std::u16string_view qualifiedName,
                           std::u16string_view value) {
  CheckNode();
  if (node_->type != XML_ELEMENT_NODE) throw InvalidOperationException(u"Attributes belong to elements.");
  const std::string local = Narrow(LocalPart(qualifiedName));
  const std::string v = Narrow(value);
  if (local.empty()) throw InvalidOperationException(u"An attribute needs a name.");
  // Without a URI the prefix is dropped: "dd:x" is stored as "x".
  if (namespaceUri.empty()) {
    xmlSetProp(node_, X(local), X(v));
    return;
  }
  const std::string href = Narrow(namespaceUri);
  // A prefix already bound to the URI wins over the requested one. The search may also find a
  // default declaration, which cannot serve here because an unprefixed attribute is in no
  // namespace.
  xmlNs* ns = xmlSearchNsByHref(doc_.get(), node_, X(href));
  if (!ns || !ns->prefix) {
    // An attribute in a namespace needs a prefix: the one asked for, unless it is bound to another URI here.
    const size_t colon = qualifiedName.find(u':');
    std::string prefix = colon == std::u16string_view::npos ? "ns" : Narrow(qualifiedName.substr(0, colon));
    // Each try starts again from the base prefix: if "dd" is taken, "dd0" is tried, then "dd1",
    // until one is unbound at this element.
    for (int n = 0; xmlSearchNs(doc_.get(), node_, X(prefix)); ++n)
      prefix =
          (colon == std::u16string_view::npos ? "ns" : Narrow(qualifiedName.substr(0, colon))) + std::to_string(n);
    ns = xmlNewNs(node_, X(href), X(prefix));
  }
  xmlSetNsProp(node_, ns, X(local), X(v));
}

XmlNode XmlNode::AppendElement(std::u16string_view namespaceUri, std::u16string_view localName) {
  CheckNode();
  const bool onDocument = IsDocumentNode(node_);
  if (!onDocument && node_->type != XML_ELEMENT_NODE)
    throw InvalidOperationException(u"Only elements and documents take child elements.");
  if (onDocument && xmlDocGetRootElement(doc_.get()))
    throw InvalidOperationException(u"The document has a root element already.");
  const std::string name = Narrow(LocalPart(localName));
  // Zero means a valid name. "dd:Version" passes as "Version", while "1st" is refused. All checks
  // come before the element is allocated, so a throw leaves nothing to free and the tree
  // unchanged.
  if (name.empty() || xmlValidateNCName(X(name), 0) != 0)
    throw InvalidOperationException(u"Not an element name: " + std::u16string(localName));
  xmlNode* element = xmlNewDocNode(doc_.get(), nullptr, X(name), nullptr);
  const std::string href = Narrow(namespaceUri);
  // The search starts at the parent because the new element is not linked in yet; above a root
  // element there is no declaration to reuse.
  xmlNs* inScope = onDocument ? nullptr : xmlSearchNsByHref(doc_.get(), node_, X(href));
  if (!href.empty()) {
    xmlSetNs(element, inScope ? inScope : xmlNewNs(element, X(href), nullptr));
  } else if (!onDocument) {
    // Without this, an unqualified child would fall into a default namespace of its parent when read back.
    xmlNs* deflt = xmlSearchNs(doc_.get(), node_, nullptr);
    // A default declaration with an empty URI already means no namespace, so it needs no further
    // override.
    if (deflt && deflt->href && deflt->href[0]) xmlNewNs(element, reinterpret_cast<const xmlChar*>(""), nullptr);
  }
  if (onDocument)
    xmlDocSetRootElement(doc_.get(), element);
  else
    xmlAddChild(node_, element);
  return XmlNode(doc_, element);
}

// The returned handle may stand for more than the text passed in: appending "b" after a text node
// "a" returns the node "ab".
XmlNode XmlNode::AppendText(std::u16string_view text) {
  CheckNode();
  if (node_->type != XML_ELEMENT_NODE) throw InvalidOperationException(u"Only elements take text.");
  const std::string utf8 = Narrow(text);
  xmlNode* t = xmlNewDocTextLen(doc_.get(), X(utf8), static_cast<int>(utf8.size()));
  // xmlAddChild merges adjacent text nodes and then frees the new one; the merged node is what it returns.
  return XmlNode(doc_, xmlAddChild(node_, t));
}

}  // namespace altova
