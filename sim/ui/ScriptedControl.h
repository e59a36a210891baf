#pragma once
// A control of the scripted library's session: it records every operation the EXE side calls on it.
#include <map>
#include <mutex>
#include <string>

#include "foundation/uiseparation/Control.h"

namespace zu::sim::ui {

class UILog;

class ScriptedControl : public ZuUISeparation::CControl {
 public:
  // throwOn: the operation (ApplyData, GetProperty, SetProperty, Repaint) that throws after it was logged.
  ScriptedControl(UILog& log, int page, int id, std::map<int, int> properties, std::string throwOn);

  INT GetControlId() const override { return m_id; }
  void ApplyData() override;
  INT GetProperty(INT nFlag) override;
  void SetProperty(INT nFlag, INT nValue) override;
  void Repaint() override;

  // The library's own changes (script steps): not logged as calls.
  void Set(int property, int value);
  int Get(int property);
  int Page() const { return m_page; }

 private:
  void Record(const std::string& operation, const std::string& detail);

  UILog& m_log;
  int m_page;
  int m_id;
  std::mutex m_lock;
  std::map<int, int> m_properties;
  std::string m_throwOn;
};

// "0=["a","b"] 1=[]", or "none" without a holder.
std::string DescribeHolder(const ZuUISeparation::CDataHolder* pHolder);

}  // namespace zu::sim::ui
