/*
 * Turns a token into its place in a facet list, which equals the row's value while both keep
 * schema order.
 */
#include "faxmapping/faxenums/FaxEnumHelper.h"

namespace ZuFaxEnums {

HRESULT CFaxEnumHelper::LookupToken(const CTokenList& list, const std::u16string& wsToken, DWORD* pValue) {
  DWORD nValue = 0;
  HRESULT hr = E_INVALIDARG;
  // A differing count, say 3 facets for 2 rows, means positions may no longer match the rows.
  if (list.m_Facets.size() != list.m_nExpected) {
    hr = E_FAIL;
  } else if (!wsToken.empty() && !list.m_Facets.empty()) {
    for (size_t i = 0; i < list.m_Facets.size(); ++i)
      if (list.m_Facets[i] == wsToken) {
        nValue = static_cast<DWORD>(i + 1);
        hr = S_OK;
        break;
      }
  }
  if (pValue) *pValue = nValue;
  return hr;
}

}  // namespace ZuFaxEnums
