#pragma once
// The enumeration tables of the fax documents: for one schema type each, the value (1, 2, 3 ... in schema order),
// the device's token and the localised display text. An object is built on its caller's stack for one call; its
// texts are loaded afresh at each construction, in the language then in force.
//
// The thirteen tables are instances of CFaxEnumHelperT over a row table (one header each); the family's shared
// operation, the token lookup, is CFaxEnumHelper::LookupToken.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "faxmapping/faxenums/ResourceStringLoader.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "platform/base/WinError.h"

namespace ZuFaxEnums {

// The enumeration facets of one schema type in schema order, with the number of them the system is built for.
struct CTokenList {
  std::vector<std::u16string> m_Facets;
  uint64_t m_nExpected = 0;

  CTokenList() = default;
  CTokenList(const altova::meta::TypeRow& type, uint64_t nExpected) : m_nExpected(nExpected) {
    ZuVedraXml::GetEnumerationFacets(type, m_Facets);
  }
};

using EnumTable = std::vector<std::pair<DWORD, std::u16string>>;

class CFaxEnumHelper {
 public:
  // The token's 1-based position among the facets (compared exactly). 0x80004005 when the list does not hold the
  // expected number of facets, 0x80070057 for an empty token, an empty list or no match; the value is 0 then.
  static HRESULT LookupToken(const CTokenList& list, const std::u16string& wsToken, DWORD* pValue);
};

// One row of a table: its token, and the string identifier of its display text (0: the row is not displayed).
struct EnumRow {
  const char16_t* pszToken;
  UINT nStringId;
};

// Table provides: static const altova::meta::TypeRow& Type(); static constexpr DWORD kInitial;
// static constexpr EnumRow kRows[] (value i + 1 at index i).
template <class Table>
class CFaxEnumHelperT {
 public:
  static constexpr size_t kRowCount = std::size(Table::kRows);

  CFaxEnumHelperT() : m_TokenList(Table::Type(), kRowCount), m_nValue(Table::kInitial) {
    for (size_t i = 0; i < kRowCount; ++i) m_Tokens.emplace_back(static_cast<DWORD>(i + 1), Table::kRows[i].pszToken);
    const CResourceStringLoader loader;
    for (size_t i = 0; i < kRowCount; ++i) {
      if (Table::kRows[i].nStringId == 0) continue;
      std::u16string wsText;
      loader.LoadString(GetSystemModuleInstance(), Table::kRows[i].nStringId, wsText);
      m_Display.emplace_back(static_cast<DWORD>(i + 1), std::move(wsText));
    }
  }
  CFaxEnumHelperT(const CFaxEnumHelperT&) = delete;
  CFaxEnumHelperT& operator=(const CFaxEnumHelperT&) = delete;

  virtual void SetValue(DWORD nValue) { m_nValue = nValue; }
  virtual void GetToken(std::u16string& wsToken) { Find(m_Tokens, wsToken); }
  virtual void GetDisplayString(std::u16string& wsText) { Find(m_Display, wsText); }
  virtual void GetDisplayTable(EnumTable& table) { table = m_Display; }
  virtual void GetValue(DWORD* pValue) {
    if (pValue) *pValue = m_nValue;
  }

  // Not virtual: objects live on their creator's stack and are never deleted through a pointer.
  ~CFaxEnumHelperT() {
    m_Display.clear();
    m_Tokens.clear();
    m_TokenList.m_Facets.clear();
  }

  const CTokenList& GetTokenList() const { return m_TokenList; }
  // The same facets without an object: a token lookup needs neither the display texts nor the user's language.
  static const CTokenList& SharedTokenList() {
    static const CTokenList list(Table::Type(), kRowCount);
    return list;
  }

 protected:
  const EnumTable& Tokens() const { return m_Tokens; }

 private:
  void Find(const EnumTable& table, std::u16string& out) const {
    out.clear();
    for (const auto& [nValue, wsText] : table)
      if (nValue == m_nValue) {
        out = wsText;
        return;
      }
  }

  CTokenList m_TokenList;
  DWORD m_nValue;
  EnumTable m_Tokens;
  EnumTable m_Display;
};

}  // namespace ZuFaxEnums
