/*
 * Loads a display text from the module's string resources in the user's language. The constructor
 * fixes the language once, and LoadString then looks for the block holding the string, first in
 * that language and then in English. The text is decoded by walking the block's length-prefixed
 * entries. A text that is missing or empty becomes a message with its identifier, so callers don't
 * get an empty string.
 */
#include "faxmapping/faxenums/ResourceStringLoader.h"

#include <string>

#include "foundation/utils/UILanguage.h"
#include "platform/file/Resource.h"

namespace ZuFaxEnums {
namespace {

constexpr WORD kEnglish = 0x0409;
constexpr WORD kPrimaryLanguageMask = 0x03FF;

HRSRC FindBlock(HINSTANCE hInstance, UINT nStringId, WORD wLanguage) {
  // String resources are stored 16 to a block, numbered from 1: 17079 lies in block 1068 at
  // position 7.
  const LPCWSTR block = MAKEINTRESOURCEW(nStringId / 16 + 1);
  HRSRC res = FindResourceExW(hInstance, RT_STRING, block, wLanguage);
  const WORD wNeutral = static_cast<WORD>(wLanguage & kPrimaryLanguageMask);
  // A regional language falls back to its primary one, for example 0x0409 to 0x0009.
  if (!res && wNeutral != wLanguage) res = FindResourceExW(hInstance, RT_STRING, block, wNeutral);
  return res;
}

// The string at the identifier's position in a block of 16 counted strings; empty when the block is short.
std::u16string StringInBlock(HINSTANCE hInstance, HRSRC res, UINT nStringId) {
  const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res)));
  const size_t size = SizeofResource(hInstance, res);
  size_t at = 0;
  for (UINT i = 0; p; ++i) {
    if (at + 2 > size) break;
    const size_t len = static_cast<size_t>(p[at] | (p[at + 1] << 8));
    if (i == nStringId % 16) {
      // An entry whose text would run past the resource's end counts as absent.
      if (at + 2 + 2 * len > size) break;
      std::u16string text(len, u'\0');
      for (size_t k = 0; k < len; ++k)
        text[k] = static_cast<char16_t>(p[at + 2 + 2 * k] | (p[at + 3 + 2 * k] << 8));
      return text;
    }
    at += 2 + 2 * len;
  }
  return {};
}

std::u16string Unknown(UINT nStringId) {
  const std::string number = std::to_string(nStringId);
  return u"Unknown String ID: " + std::u16string(number.begin(), number.end());
}

}  // namespace

CResourceStringLoader::CResourceStringLoader() : m_wLanguage(kEnglish) {
  m_wLanguage = ZuUtils::GetUserUILanguage(0);
}

void CResourceStringLoader::LoadString(HINSTANCE hInstance, UINT nStringId, std::u16string& wsText) const {
  HRSRC res = FindBlock(hInstance, nStringId, m_wLanguage);
  // English is tried only when the whole block is missing, not for an empty entry in a block that
  // was found.
  if (!res && m_wLanguage != kEnglish) res = FindBlock(hInstance, nStringId, kEnglish);
  std::u16string text = res ? StringInBlock(hInstance, res, nStringId) : std::u16string();
  wsText = text.empty() ? Unknown(nStringId) : std::move(text);
}

}  // namespace ZuFaxEnums
