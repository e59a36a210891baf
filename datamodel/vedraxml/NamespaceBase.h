#pragma once
// The namespace base of the device's schemas: scheme and host of the maker's schema server. Every schema namespace
// URI is this base followed by the schema's path ("/schemas/imaging/con/…"); the device emulator serves documents
// in the same namespaces. A deployment constant: change it here only.
#define ZU_NAMESPACE_BASE u"http://www.corvo.example"
#define ZU_NAMESPACE_BASE_UTF8 "http://www.corvo.example"

namespace ZuVedraXml {

inline constexpr char16_t kNamespaceBase[] = ZU_NAMESPACE_BASE;
// The root below which the fax schemas' paths lie ("dictionaries/1.0/", "vedra/faxconfigdyn/2009/03/03" …).
inline constexpr char16_t kSchemaRoot[] = ZU_NAMESPACE_BASE u"/schemas/imaging/con/";

}  // namespace ZuVedraXml
