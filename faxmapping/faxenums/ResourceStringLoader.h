#pragma once
// Loads the display texts of the fax enumeration tables from the module's string table, in the language of the
// user's interface.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFaxEnums {

// The system's own module instance: the module that holds the fax enumeration string table (what DllMain is
// given when that module attaches).
HINSTANCE GetSystemModuleInstance();

class CResourceStringLoader {
 public:
  // The language that ZuUtils::GetUserUILanguage gives for the user (1033 when it maps to none).
  CResourceStringLoader();
  explicit CResourceStringLoader(LANGID wLanguage) : m_wLanguage(wLanguage) {}

  // The text of the identifier in the loader's language; a block missing in that language is looked for under
  // its neutral form (Indonesian is stored as 0x0021), then, for a language without tables, in English.
  // "Unknown String ID: %d" when the text is missing or empty.
  void LoadString(HINSTANCE hInstance, UINT nStringId, std::u16string& wsText) const;

  LANGID GetLanguage() const { return m_wLanguage; }

 private:
  WORD m_wLanguage;
};

}  // namespace ZuFaxEnums
