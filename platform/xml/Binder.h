#pragma once
// The binder tables of a generated schema binding: rows of fixed size that describe the schemas' namespaces, types,
// members and facets and point back to their binder. Every binding of the system (common, fax, configuration)
// uses this layout; the runtime reads facets and formatters from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/xml/Formatters.h"

namespace altova::meta {

struct Binder;

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint64_t kUnbounded = 0xFFFFFFFFu;

enum MemberKind : uint32_t { kElementMember = 0, kAttributeMember = 1, kTextMember = 2 };

struct NamespaceRow {
  const Binder* binder;
  const char16_t* uri;
  const char16_t* prefix;
  uint32_t firstType;
  uint32_t endType;
};

struct TypeRow {
  const Binder* binder;
  uint64_t namespaceIndex;
  const char16_t* localName;  // empty for anonymous types
  uint32_t baseType;          // kNoIndex: none
  uint32_t firstMember;
  uint32_t endMember;
  uint32_t firstFacet;  // kNoIndex: none
  Whitespace whitespace;
  const Formatter* formatter;  // null for complex types
};

struct MemberRow {
  const Binder* binder;
  const char16_t* namespaceUri;
  const char16_t* localName;  // empty for a text member
  uint32_t containingType;
  uint32_t dataType;
  uint32_t kind;  // MemberKind
  uint32_t minOccurs;
  uint64_t maxOccurs;  // kUnbounded: no limit
};

struct FacetRow {
  uint64_t reserved;
  const char16_t* name;  // null ends a type's facets
  const char16_t* value;
  uint64_t numeric;
};

struct Binder {
  const NamespaceRow* namespaces;
  const TypeRow* types;
  const MemberRow* members;
  const FacetRow* facets;
};

static_assert(sizeof(NamespaceRow) == 32);
static_assert(sizeof(TypeRow) == 56);
static_assert(sizeof(MemberRow) == 48);
static_assert(sizeof(FacetRow) == 32);

// The whitespace rule of a type, following its base types while the rule is "from the base" (collapse when the
// chain ends without one, as for the built-in types other than string).
ZU_API Whitespace EffectiveWhitespace(const TypeRow& type);

// The "enumeration" facets of a type in row order; other facets are skipped.
ZU_API std::vector<std::u16string> EnumerationFacets(const TypeRow& type);

// Checks a value (after the type's whitespace rule) against the type's facets: enumeration, length, minLength,
// maxLength, pattern (XML Schema regular expressions), minInclusive, maxInclusive, minExclusive, maxExclusive,
// totalDigits, fractionDigits. Returns the name of the first facet violated, or null when all hold.
ZU_API const char16_t* ViolatedFacet(const TypeRow& type, std::u16string_view value);

// ViolatedFacet as an exception: ConversionException naming the facet and the value.
ZU_API void CheckFacets(const TypeRow& type, std::u16string_view value);

}  // namespace altova::meta
