#pragma once
// An enumerated schema type's tokens in schema order: a token is carried as its 1-based position.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/xml/Binder.h"

namespace ZuDeviceModel {

class EnumerationMap {
 public:
  // The type's "enumeration" facets; lookups fail unless there are exactly expectedCount of them.
  EnumerationMap(const altova::meta::TypeRow& type, uint64_t expectedCount);
  EnumerationMap(std::vector<std::u16string> values, uint64_t expectedCount);

  // S_OK and the position (from 1) of the first equal token (exact, case-sensitive); the index is 0 otherwise:
  // E_FAIL when the list has another length than expected, E_INVALIDARG for an empty value, an empty list or a
  // token not in it.
  HRESULT GetIndex(const std::u16string& value, uint32_t& index) const;

  const std::vector<std::u16string>& Values() const { return m_values; }
  uint64_t ExpectedCount() const { return m_expectedCount; }

 private:
  std::vector<std::u16string> m_values;
  uint64_t m_expectedCount;
};

}  // namespace ZuDeviceModel
