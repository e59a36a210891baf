#pragma once
// The per-page tables of controls that the user-interface library hands in with every action. Header-only:
// the library builds it without linking us. Controls are not owned.
#include <map>
#include <set>

#include "foundation/uiseparation/Control.h"

namespace ZuUISeparation {

class IUISeparationFrontEnd;

class CSession {
 public:
  using ControlMap = std::map<INT, CControl*>;

  CSession() = default;
  virtual ~CSession() = default;
  CSession(const CSession&) = default;
  CSession& operator=(const CSession&) = default;

  // 0 for a page without a value.
  ULONGLONG GetPageValue(INT nPage) const {
    const auto it = m_PageValues.find(nPage);
    return it == m_PageValues.end() ? 0 : it->second;
  }
  // The page's controls; an empty map for a page without an entry.
  const ControlMap& GetPageItems(INT nPage) const {
    const auto it = m_PageControls.find(nPage);
    return it == m_PageControls.end() ? m_EmptyControls : it->second;
  }

  void SetPageValue(INT nPage, ULONGLONG ullValue) { m_PageValues[nPage] = ullValue; }
  void SetPageItem(INT nPage, INT nControlId, CControl* pControl) { m_PageControls[nPage][nControlId] = pControl; }
  void SetPageItems(INT nPage, const ControlMap& controls) { m_PageControls[nPage] = controls; }
  void RemovePage(INT nPage) {
    m_PageValues.erase(nPage);
    m_PageControls.erase(nPage);
  }
  // The front end of a page; the default front end for a page without one (null when none was given).
  IUISeparationFrontEnd* GetPageFrontEnd(INT nPage) const {
    const auto it = m_PageFrontEnds.find(nPage);
    return it == m_PageFrontEnds.end() ? m_pDefaultFrontEnd : it->second;
  }
  void SetPageFrontEnd(INT nPage, IUISeparationFrontEnd* pFrontEnd) { m_PageFrontEnds[nPage] = pFrontEnd; }
  void SetDefaultFrontEnd(IUISeparationFrontEnd* pFrontEnd) { m_pDefaultFrontEnd = pFrontEnd; }
  // Entries of the user-interface library's own; their meaning is its business.
  std::set<ULONGLONG>& GetExtraSet() { return m_ExtraSet; }

 private:
  std::set<ULONGLONG> m_ExtraSet;
  std::map<INT, ULONGLONG> m_PageValues;
  std::map<INT, ControlMap> m_PageControls;
  ControlMap m_EmptyControls;
  std::map<INT, IUISeparationFrontEnd*> m_PageFrontEnds;
  IUISeparationFrontEnd* m_pDefaultFrontEnd = nullptr;
};

}  // namespace ZuUISeparation
