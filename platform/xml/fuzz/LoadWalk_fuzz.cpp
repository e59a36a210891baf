// Fuzz entry: load bytes, walk every node with every accessor, save in each encoding and load that again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/xml/XmlException.h"
#include "platform/xml/XmlNode.h"

namespace {

// Reads the descendants of the node it is given, not the node itself: the loop goes along
// siblings, the recursion goes down.
void Walk(const altova::XmlNode& node, int depth) {
  for (altova::XmlNode c = node.FirstChild(); c; c = c.NextSibling()) {
    (void)c.Type();
    (void)c.Name();
    (void)c.LocalName();
    (void)c.NamespaceUri();
    (void)c.Text();
    (void)c.HasAttribute(u"lang");
    (void)c.Attribute(u"xml:lang");
    // Nodes at depth 300 are still read but their children are not, which bounds the stack.
    if (depth < 300) Walk(c, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const altova::XmlNode doc =
        altova::XmlDocument::LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    Walk(doc, 0);
    for (auto encoding : {altova::Encoding::Utf8, altova::Encoding::Utf16LE, altova::Encoding::Utf16BE}) {
      // An altova::Exception here ends the run as quietly as a refusal of the input; other
      // exception types escape and stop the fuzzer.
      const auto again = altova::XmlDocument::LoadBytes(altova::XmlDocument::Save(doc, encoding, true));
      Walk(again, 0);
    }
  } catch (const altova::Exception&) {
  }
  return 0;
}
