#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/file/PathMap.h"
#include "platform/xml/AttributeScan.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlNode.h"

namespace altova {

using detail::Narrow;
using detail::Wide;

namespace {

constexpr char16_t kParseError[] = u"Parse error while loading: ";

// Every external entity, DTD or schema the parser might ask for is refused: documents come from the network.
xmlParserInputPtr RefuseEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void Quiet(void*, const char*, ...) {}
void QuietStructured(void*, xmlErrorPtr) {}

struct LoadState {
  bool doctype = false;
};

// Any DOCTYPE ends the parse before its internal subset is read, so no declared entity ever expands.
void OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<LoadState*>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

bool IsBlankText(const xmlNode* n) {
  if (n->type != XML_TEXT_NODE) return false;
  for (const xmlChar* p = n->content; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

constexpr int kMaxDepth = 256;

// Removes whitespace-only text nodes in document order, without recursion. Answers false when elements nest
// deeper than kMaxDepth.
bool DropBlankText(xmlDoc* doc) {
  xmlNode* n = doc->children;
  int depth = 0;
  while (n) {
    if (IsBlankText(n)) {
      xmlNode* next = n->next;
      xmlNode* parent = n->parent;
      xmlUnlinkNode(n);
      xmlFreeNode(n);
      n = next;
      while (!n && parent && parent != reinterpret_cast<xmlNode*>(doc)) {
        n = parent->next;
        parent = parent->parent;
        --depth;
      }
      continue;
    }
    if (n->type == XML_ELEMENT_NODE) {
      if (++depth > kMaxDepth) return false;
      if (n->children) {
        n = n->children;
        continue;
      }
      --depth;
    }
    while (n && !n->next) {
      n = n->parent;
      --depth;
      if (n == reinterpret_cast<xmlNode*>(doc)) n = nullptr;
    }
    if (n) n = n->next;
  }
  return true;
}

std::shared_ptr<xmlDoc> Share(xmlDoc* doc) {
  return std::shared_ptr<xmlDoc>(doc, [](xmlDoc* d) { xmlFreeDoc(d); });
}

// A URL of any scheme (two letters or more, so that "C:\…" stays a path).
bool IsUrl(std::u16string_view location) {
  size_t i = 0;
  while (i < location.size() && location[i] < 128 &&
         (std::isalnum(location[i]) || location[i] == u'+' || location[i] == u'-' || location[i] == u'.'))
    ++i;
  return i >= 2 && i < location.size() && location[i] == u':' && std::isalpha(location[0]);
}

}  // namespace

namespace detail {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseEntity);
  });
}

}  // namespace detail

XmlNode XmlDocument::Create() {
  detail::InitLibrary();
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) throw std::bad_alloc();
  auto shared = Share(doc);
  return XmlNode(shared, reinterpret_cast<xmlNode*>(doc));
}

XmlNode XmlDocument::LoadBytes(std::string_view bytes, std::u16string_view location) {
  detail::InitLibrary();
  const std::u16string message = kParseError + std::u16string(location);
  if (bytes.size() > kMaxDocumentBytes) throw ParseException(message, u"document larger than 16 MiB");
  const std::u16string refused = RefusedBeforeParse(bytes);
  if (!refused.empty()) throw ParseException(message, refused);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw std::bad_alloc();
  LoadState state;
  ctxt->_private = &state;
  ctxt->sax->internalSubset = OnDoctype;
  ctxt->sax->externalSubset = OnDoctype;
  ctxt->sax->error = Quiet;
  ctxt->sax->warning = Quiet;
  ctxt->sax->serror = QuietStructured;
  ctxt->vctxt.error = Quiet;
  ctxt->vctxt.warning = Quiet;
  // NOBLANKS spares allocating most blank nodes; the walk after the parse removes the ones it keeps.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
  std::u16string reason;
  if (state.doctype) {
    reason = u"document type declarations are not accepted";
  } else if (!doc || !ctxt->wellFormed || !ctxt->nsWellFormed) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    reason = err && err->message ? Wide(reinterpret_cast<const xmlChar*>(err->message)) : u"not well-formed";
    while (!reason.empty() && (reason.back() == u'\n' || reason.back() == u' ')) reason.pop_back();
  }
  xmlFreeParserCtxt(ctxt);
  if (!reason.empty() || !doc) {
    if (doc) xmlFreeDoc(doc);
    throw ParseException(message, reason);
  }
  if (!DropBlankText(doc)) {
    xmlFreeDoc(doc);
    throw ParseException(message, u"elements nested deeper than 256");
  }
  return XmlNode(Share(doc), reinterpret_cast<xmlNode*>(doc));
}

XmlNode XmlDocument::LoadFile(std::u16string_view path) {
  const std::u16string message = kParseError + std::u16string(path);
  if (path.empty() || IsUrl(path)) throw ParseException(message, u"only file paths are read");
  std::string local;
  if (zu::MapToLinuxPath(path, local) != 0) throw ParseException(message, u"not a valid path");
  std::FILE* f = std::fopen(local.c_str(), "rb");
  if (!f) throw ParseException(message, u"the file cannot be read");
  std::string bytes;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, got);
    if (bytes.size() > kMaxDocumentBytes) break;
  }
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) throw ParseException(message, u"the file cannot be read");
  return LoadBytes(bytes, path);
}

Encoding XmlDocument::EncodingFromName(std::u16string_view name) {
  std::u16string upper(name);
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (upper.empty() || upper == u"UTF-8") return Encoding::Utf8;
  if (upper == u"UTF-16") return Encoding::Utf16LE;
  if (upper == u"UTF-16BE") return Encoding::Utf16BE;
  throw InvalidOperationException(u"Unsupported encoding: " + std::u16string(name));
}

std::string XmlDocument::Save(const XmlNode& node, Encoding encoding, bool indent) {
  detail::InitLibrary();
  if (!node.doc_) throw InvalidOperationException(u"No document to save.");
  // libxml2 writes UTF-8; the declaration is written here and the bytes re-encoded, so that the declaration
  // names the encoding exactly and UTF-16 output carries its byte-order mark.
  const char* name = encoding == Encoding::Utf8 ? "UTF-8" : encoding == Encoding::Utf16LE ? "UTF-16" : "UTF-16BE";
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | (indent ? XML_SAVE_FORMAT : 0));
  if (!save) {
    xmlBufferFree(buffer);
    throw std::bad_alloc();
  }
  xmlSaveDoc(save, node.doc_.get());
  xmlSaveClose(save);
  std::string utf8 = std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>\n" +
                     std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                 static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  if (encoding == Encoding::Utf8) return utf8;
  const std::u16string wide = zu::ToUtf16(utf8);
  std::string out;
  out.reserve(2 * wide.size() + 2);
  const bool le = encoding == Encoding::Utf16LE;
  auto put = [&](char16_t c) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out.push_back(le ? lo : hi);
    out.push_back(le ? hi : lo);
  };
  if (le) put(0xFEFF);
  for (char16_t c : wide) put(c);
  return out;
}

}  // namespace altova
