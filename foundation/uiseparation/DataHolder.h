#pragma once
// A control's value as the two sides exchange it: lists of strings under data identifiers, the value itself
// under identifier 0. Header-only: the user-interface library builds, reads and deletes holders without
// linking us. Strings are copied in and out.
#include <list>
#include <map>
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuUISeparation {

class CDataHolder {
 public:
  using ValueList = std::list<std::u16string>;

  CDataHolder() = default;
  virtual ~CDataHolder() = default;

  // Replaces the first string under identifier 0 (the others stay); makes it the only one when there is none.
  void SetValue(const std::u16string& wsValue) {
    ValueList& values = m_Data[0];
    if (values.empty())
      values.push_back(wsValue);
    else
      values.front() = wsValue;
  }

  void AddValue(const std::u16string& wsValue, INT nId) { m_Data[nId].push_back(wsValue); }

  // The first string of the identifier's list; empty when the identifier is absent or its list is empty.
  void GetValue(std::u16string& wsValue, INT nId) const {
    const auto it = m_Data.find(nId);
    if (it == m_Data.end() || it->second.empty())
      wsValue.clear();
    else
      wsValue = it->second.front();
  }

  void GetValues(ValueList& values, INT nId) const {
    values.clear();
    const auto it = m_Data.find(nId);
    if (it != m_Data.end()) values = it->second;
  }

  // The identifier stays, with an empty list.
  void ClearValues(INT nId) {
    const auto it = m_Data.find(nId);
    if (it != m_Data.end()) it->second.clear();
  }

  const std::map<INT, ValueList>& GetData() const { return m_Data; }

 private:
  std::map<INT, ValueList> m_Data;
};

}  // namespace ZuUISeparation
