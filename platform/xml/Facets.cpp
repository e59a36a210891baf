/*
 * Checks the text of a value against the facet rows of its schema type and names the first rule it
 * breaks. The whitespace rule is looked up along the chain of base types, while the facets come
 * only from the type's own rows, read from firstFacet to the row with a null name. Patterns go to
 * libxml2 as UTF-8, bounds are compared as doubles, and lengths and digits are counted on the text
 * itself.
 */
#include <libxml/xmlregexp.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/xml/Binder.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlInternal.h"

namespace altova::meta {

namespace {

bool Is(const char16_t* name, std::u16string_view wanted) {
  return name && std::u16string_view(name) == wanted;
}

// Low surrogates are not counted, so a pair counts once: D83D DE00 has length 1.
size_t CodePoints(std::u16string_view text) {
  size_t n = 0;
  for (char16_t c : text)
    if (c < 0xDC00 || c > 0xDFFF) ++n;
  return n;
}

bool MatchesPattern(std::u16string_view pattern, std::u16string_view value) {
  detail::InitLibrary();
  const std::string p = zu::ToUtf8(pattern), v = zu::ToUtf8(value);
  xmlRegexpPtr re = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(p.c_str()));
  if (!re) return true;  // a pattern the engine cannot read constrains nothing
  const int matched = xmlRegexpExec(re, reinterpret_cast<const xmlChar*>(v.c_str()));
  xmlRegFreeRegexp(re);
  // A negative result, the engine's error, counts as no match, just as 0 does.
  return matched == 1;
}

// The whole text must be consumed: "12x" stops strtod at the "x" and gives false, though value has
// been written by then.
bool Number(std::u16string_view text, double& value) {
  const std::string n = zu::ToUtf8(text);
  if (n.empty()) return false;
  char* end = nullptr;
  value = std::strtod(n.c_str(), &end);
  return end == n.c_str() + n.size();
}

void Digits(std::u16string_view text, size_t& total, size_t& fraction) {
  total = fraction = 0;
  bool seenPoint = false, leading = true;
  for (char16_t c : text) {
    if (c == u'.') {
      seenPoint = true;
      continue;
    }
    if (c < u'0' || c > u'9') continue;
    // Zeros before the first other digit count only after the point: "007.5" has total 2 and
    // fraction 1, "0.05" has total 2 and fraction 2.
    if (leading && c == u'0' && !seenPoint) continue;
    leading = false;
    ++total;
    if (seenPoint) ++fraction;
  }
}

}  // namespace

Whitespace EffectiveWhitespace(const TypeRow& type) {
  const TypeRow* t = &type;
  // The guard ends the walk after 64 types, even if the base types form a cycle.
  for (int guard = 0; t && guard < 64; ++guard) {
    if (t->whitespace != Whitespace::FromBase) return t->whitespace;
    if (t->baseType == kNoIndex || !t->binder) break;
    t = &t->binder->types[t->baseType];
  }
  return t && t->formatter == &kStringFormatter ? Whitespace::Preserve : Whitespace::Collapse;
}

std::vector<std::u16string> EnumerationFacets(const TypeRow& type) {
  std::vector<std::u16string> values;
  if (type.firstFacet == kNoIndex || !type.binder) return values;
  for (const FacetRow* f = &type.binder->facets[type.firstFacet]; f->name; ++f)
    if (Is(f->name, u"enumeration")) values.emplace_back(f->value ? f->value : u"");
  return values;
}

const char16_t* ViolatedFacet(const TypeRow& type, std::u16string_view raw) {
  if (type.firstFacet == kNoIndex || !type.binder) return nullptr;
  const std::u16string value = ApplyWhitespace(raw, EffectiveWhitespace(type));
  // One equal row is enough, so enumeration can be judged only after the last row; a violation of
  // another facet is reported before it.
  bool hasEnumeration = false, inEnumeration = false;
  for (const FacetRow* f = &type.binder->facets[type.firstFacet]; f->name; ++f) {
    const std::u16string_view fv = f->value ? f->value : u"";
    double bound = 0, v = 0;
    size_t total = 0, fraction = 0;
    if (Is(f->name, u"enumeration")) {
      hasEnumeration = true;
      inEnumeration = inEnumeration || fv == value;
    } else if (Is(f->name, u"length")) {
      if (CodePoints(value) != f->numeric) return f->name;
    } else if (Is(f->name, u"minLength")) {
      if (CodePoints(value) < f->numeric) return f->name;
    } else if (Is(f->name, u"maxLength")) {
      if (CodePoints(value) > f->numeric) return f->name;
    } else if (Is(f->name, u"pattern")) {
      if (!MatchesPattern(fv, value)) return f->name;
    } else if (Is(f->name, u"minInclusive") || Is(f->name, u"maxInclusive") || Is(f->name, u"minExclusive") ||
               Is(f->name, u"maxExclusive")) {
      // A bound that is no number is skipped, but a value that is no number violates the facet.
      if (!Number(fv, bound)) continue;
      if (!Number(value, v)) return f->name;
      const std::u16string_view n = f->name;
      if ((n == u"minInclusive" && v < bound) || (n == u"maxInclusive" && v > bound) ||
          (n == u"minExclusive" && v <= bound) || (n == u"maxExclusive" && v >= bound))
        return f->name;
    } else if (Is(f->name, u"totalDigits")) {
      Digits(value, total, fraction);
      if (total > f->numeric) return f->name;
    } else if (Is(f->name, u"fractionDigits")) {
      Digits(value, total, fraction);
      if (fraction > f->numeric) return f->name;
    }
  }
  return hasEnumeration && !inEnumeration ? u"enumeration" : nullptr;
}

void CheckFacets(const TypeRow& type, std::u16string_view value) {
  if (const char16_t* facet = ViolatedFacet(type, value))
    throw ConversionException(u"Value \"" + std::u16string(value) + u"\" violates the " + facet + u" facet.");
}

}  // namespace altova::meta
