/*
 * Writes a log line for each operation called on a control and then throws if the script chose
 * that operation to fail. The overrides that do this go through Record. Set and Get work on the
 * same property map under a mutex and log nothing, so script steps can change a control without
 * adding to the record of calls.
 */
#include "sim/ui/ScriptedControl.h"

#include <stdexcept>

#include "sim/ui/UILog.h"

namespace zu::sim::ui {

ScriptedControl::ScriptedControl(UILog& log, int page, int id, std::map<int, int> properties, std::string throwOn)
    : m_log(log), m_page(page), m_id(id), m_properties(std::move(properties)), m_throwOn(std::move(throwOn)) {}

void ScriptedControl::Record(const std::string& operation, const std::string& detail) {
  m_log.Write("Control " + std::to_string(m_id) + " " + operation + (detail.empty() ? "" : " " + detail));
  // The line is already written here, so a failing operation still shows in the log. An empty
  // m_throwOn equals no operation name and throws nothing.
  if (operation == m_throwOn) throw std::runtime_error("scripted failure of " + operation);
}

void ScriptedControl::ApplyData() { Record("ApplyData", DescribeHolder(GetDataHolder())); }

INT ScriptedControl::GetProperty(INT nFlag) {
  const int value = Get(nFlag);
  Record("GetProperty", std::to_string(nFlag) + " -> " + std::to_string(value));
  return value;
}

void ScriptedControl::SetProperty(INT nFlag, INT nValue) {
  // The value is stored before Record can throw, so with throw=SetProperty the property has
  // changed all the same.
  Set(nFlag, nValue);
  Record("SetProperty", std::to_string(nFlag) + " " + std::to_string(nValue));
}

void ScriptedControl::Repaint() { Record("Repaint", ""); }

void ScriptedControl::Set(int property, int value) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_properties[property] = value;
}

int ScriptedControl::Get(int property) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto it = m_properties.find(property);
  // A property that was not set reads as 0, and the lookup adds no entry for it.
  return it == m_properties.end() ? 0 : it->second;
}

std::string DescribeHolder(const ZuUISeparation::CDataHolder* pHolder) {
  // "none" means there is no holder at all, "empty" a holder without data; an id without values
  // prints as 1=[].
  if (!pHolder) return "none";
  std::string text;
  for (const auto& [id, values] : pHolder->GetData()) {
    if (!text.empty()) text += ' ';
    text += std::to_string(id) + "=[";
    bool first = true;
    for (const std::u16string& value : values) {
      text += (first ? "" : ",") + Quote(Utf8(value));
      first = false;
    }
    text += ']';
  }
  return text.empty() ? "empty" : text;
}

}  // namespace zu::sim::ui
