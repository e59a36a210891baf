#pragma once
// The DOM of the XML runtime: a node handle that shares its document by reference (the document is freed with its
// last handle), and the document-level operations (create, load, save).
//
// Loading never reads a DTD or an external entity and never touches the network: any DOCTYPE fails the load, the
// parser runs with network access off and without entity substitution, nesting deeper than 256 elements, input
// over 16 MiB and an element with more than kMaxAttributes attributes (AttributeScan.h) are parse failures. After
// a load every text node that holds only blanks, tabs, carriage returns and line feeds is removed, so that the
// child nodes of an indented element are its elements.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Export.h"

struct _xmlDoc;
struct _xmlNode;

namespace altova {

// Node types, numbered as the DOM numbers them.
enum class NodeType : int {
  Other = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
};

constexpr size_t kMaxDocumentBytes = 16u << 20;

class ZU_API XmlNode {
 public:
  XmlNode() = default;

  bool IsNull() const noexcept { return node_ == nullptr; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool operator==(const XmlNode& other) const noexcept { return node_ == other.node_; }

  NodeType Type() const;
  // The name as the document writes it ("dd:Version"), the part after the prefix, the prefix, the namespace URI
  // (empty when none). Text nodes have the name "#text", CDATA "#cdata-section", the document "#document".
  std::u16string Name() const;
  std::u16string LocalName() const;
  std::u16string Prefix() const;
  std::u16string NamespaceUri() const;

  // Element or document: the concatenated text of all descendants; text, CDATA, comment: its own text.
  std::u16string Text() const;
  // Replaces the content by one text node (elements) or the text itself (text nodes).
  void SetText(std::u16string_view text);

  XmlNode FirstChild() const;
  XmlNode NextSibling() const;
  XmlNode Parent() const;
  size_t ChildCount() const;
  XmlNode Child(size_t index) const;  // null past the end
  // The document node of this node's document, and its root element (null when there is none).
  XmlNode OwnerDocument() const;
  XmlNode DocumentElement() const;

  // Attributes by local name ("lang" also answers for "xml:lang"); a prefixed name ("xml:lang") must match both.
  bool HasAttribute(std::u16string_view name) const;
  std::u16string Attribute(std::u16string_view name) const;  // empty when absent
  // Sets an attribute in a namespace (empty URI: none), declaring the qualified name's prefix on this element
  // when no prefix is bound to the URI in scope.
  void SetAttribute(std::u16string_view namespaceUri, std::u16string_view qualifiedName, std::u16string_view value);

  // Appends a child element in the namespace (empty: none), named with the prefix bound to the URI in scope at this
  // node, or else unprefixed with a default-namespace declaration of its own. On the document node it becomes the
  // root element (InvalidOperationException when there is one already).
  XmlNode AppendElement(std::u16string_view namespaceUri, std::u16string_view localName);
  XmlNode AppendText(std::u16string_view text);

  _xmlNode* Raw() const noexcept { return node_; }

 private:
  friend class XmlDocument;
  XmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}
  void CheckNode() const;

  std::shared_ptr<_xmlDoc> doc_;
  _xmlNode* node_ = nullptr;
};

enum class Encoding { Utf8, Utf16LE, Utf16BE };

class ZU_API XmlDocument {
 public:
  // A new document without a root element.
  static XmlNode Create();
  // Parses bytes; the document's declaration or byte-order mark chooses the encoding. Failures raise
  // ParseException("Parse error while loading: " + location).
  static XmlNode LoadBytes(std::string_view bytes, std::u16string_view location = u"string");
  // Reads a file (a Windows or Linux path; URLs are refused without any access) and parses it.
  static XmlNode LoadFile(std::u16string_view path);
  // The document of any node, with an XML declaration naming the encoding (UTF-16 output starts with a BOM).
  static std::string Save(const XmlNode& node, Encoding encoding, bool indent);
  // "UTF-16" selects little-endian, "UTF-16BE" big-endian, "UTF-8" or empty UTF-8, compared in upper case; other
  // names raise InvalidOperationException.
  static Encoding EncodingFromName(std::u16string_view name);
};

}  // namespace altova
