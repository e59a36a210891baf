/*
 * Turns an enumeration's text values into numbers by their position in a list, which comes from a
 * schema type or from the caller.
 */
#include "datamodel/vedraxml/EnumerationMap.h"

#include "datamodel/vedraxml/TypeBase.h"

namespace ZuDeviceModel {

EnumerationMap::EnumerationMap(const altova::meta::TypeRow& type, uint64_t expectedCount)
    : m_expectedCount(expectedCount) {
  ZuVedraXml::GetEnumerationFacets(type, m_values);
}

EnumerationMap::EnumerationMap(std::vector<std::u16string> values, uint64_t expectedCount)
    : m_values(std::move(values)), m_expectedCount(expectedCount) {}

HRESULT EnumerationMap::GetIndex(const std::u16string& value, uint32_t& index) const {
  index = 0;
  // Checked first, so a list of unexpected length fails for every value and never yields shifted
  // numbers.
  if (m_values.size() != m_expectedCount) return E_FAIL;
  if (value.empty() || m_values.empty()) return E_INVALIDARG;
  for (size_t i = 0; i < m_values.size(); ++i) {
    if (m_values[i] == value) {
      // Numbers start at 1; 0 means not found.
      index = static_cast<uint32_t>(i + 1);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

}  // namespace ZuDeviceModel
