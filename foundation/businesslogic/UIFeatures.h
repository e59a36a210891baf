#pragma once
// The features an application offers its user interface: a set of 32-bit identifiers. Header-only, as the
// user-interface library asks it across the module boundary.
#include <set>

#include "platform/base/WinTypes.h"

namespace ZuBusinessLogic {

class IUIFeatures {
 public:
  virtual ~IUIFeatures() = default;
  virtual bool IsFeatureSupported(DWORD dwFeature) const = 0;
};

class CUIFeatures : public IUIFeatures {
 public:
  bool IsFeatureSupported(DWORD dwFeature) const override { return m_Features.count(dwFeature) != 0; }
  void AddFeature(DWORD dwFeature) { m_Features.insert(dwFeature); }
  void Clear() { m_Features.clear(); }
  const std::set<DWORD>& GetFeatures() const { return m_Features; }

 private:
  std::set<DWORD> m_Features;
};

}  // namespace ZuBusinessLogic
