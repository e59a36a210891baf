#pragma once
// What the page handlers do to a page item: give it a text or values (a new outgoing holder that the item takes
// over), set properties, read what the user entered. Every operation accepts a missing item (null) and does
// nothing, so a handler skips the steps of an item the page lacks.
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/uiseparation/Control.h"

namespace ZuDovecastBusinessLogicLib {

// Item properties of the pages' contract with the user-interface library.
enum ItemProperty : INT {
  kPropTextLimit = 0,
  kPropStateOrIndex = 3,   // a button's pressed state, a list's selected index, a clicked link or entry
  kPropEnabled = ZuUISeparation::kControlFlagEnabled,
  kPropShown = 7,
  kPropChanged = ZuUISeparation::kControlFlagChanged,
  kPropCueText = 13,
  kPropImageKind = 15,
  kPropWidth = 29,
  kPropHeight = 30,
};

inline void SetItemProperties(ZuUISeparation::CControl* pItem, std::initializer_list<std::pair<INT, INT>> properties) {
  if (pItem == nullptr) return;
  for (const auto& [nProperty, nValue] : properties) pItem->SetProperty(nProperty, nValue);
}

// Data id 0 holds the values in order.
inline void SetItemValues(ZuUISeparation::CControl* pItem, const std::vector<std::u16string>& values) {
  if (pItem == nullptr) return;
  auto* pHolder = new (std::nothrow) ZuUISeparation::CDataHolder;
  if (pHolder == nullptr) return;
  for (const std::u16string& wsValue : values) pHolder->AddValue(wsValue, 0);
  pItem->SetDataHolder(pHolder);
}

inline void SetItemText(ZuUISeparation::CControl* pItem, const std::u16string& wsText) {
  SetItemValues(pItem, {wsText});
}

// The property, or the fallback for a missing item.
inline INT GetItemProperty(ZuUISeparation::CControl* pItem, INT nProperty, INT nMissing = 0) {
  return pItem == nullptr ? nMissing : pItem->GetProperty(nProperty);
}

// What the user entered: the first text under data id 0 of the incoming holder.
inline std::u16string ItemInput(const ZuUISeparation::CControl* pItem) {
  std::u16string wsText;
  if (pItem != nullptr) pItem->GetInput().GetValue(wsText, 0);
  return wsText;
}

}  // namespace ZuDovecastBusinessLogicLib
