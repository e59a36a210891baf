// The monitor's string table (English, United States) and its loading in a language.
#include <cstdarg>
#include <vector>

#include "platform/base/WideFormat.h"
#include "platform/file/Resource.h"
#include "printpath/DovecastStatus/DovecastStatusState.h"

namespace ZuDovecastStatus {
namespace {

// Its address, not its value, matters: registration and lookup both pass it, so they refer to the
// same module.
const char kAnchor = 0;

struct StringEntry {
  UINT uId;
  const char16_t* pszText;
};

constexpr StringEntry kEnglish[] = {
    {IDS_STATUS_SPOOLING, u"Spooling..."},
    {IDS_STATUS_PROCESSING, u"Processing..."},
    {IDS_STATUS_SENDING, u"Sending..."},
    {IDS_STATUS_DIALING, u"Dialing..."},
    {IDS_STATUS_CONNECTING, u"Connecting..."},
    {IDS_STATUS_SENT, u"Sent"},
    {IDS_STATUS_RETRY, u"%s - %d attempt(s) remaining..."},
    {IDS_STATUS_FAILED, u"Failed - %s"},
    {IDS_STATUS_CANCELLED, u"Cancelled"},
    {IDS_REASON_LINE_BUSY, u"Line busy"},
    {IDS_REASON_NO_ANSWER, u"No answer"},
    {IDS_REASON_NO_DIAL_TONE, u"No dial tone"},
    {IDS_REASON_PRINTER_BUSY, u"Printer busy"},
    {IDS_REASON_NOT_CONNECTED, u"Printer not connected"},
    {IDS_REASON_NO_COLOR, u"Recipient cannot accept color faxes"},
    {IDS_STATUS_CANCELLING, u" (Cancelling...)"},
    {IDS_REASON_CONNECTION_LOST, u"Recipient connection lost"},
    {IDS_EXIT_QUESTION, u"There are unsent faxes.  They will be cancelled if you exit.  Do you want to exit?"},
    {IDS_BALLOON_SENT_FAILED, u"%d of %d faxes sent. %d failed."},
    {IDS_BALLOON_SENT, u"%d of %d faxes sent."},
    {IDS_BALLOON_FAILED, u"%d of %d faxes failed."},
    {IDS_PAGE_OF, u"%d of %d"},
    {IDS_PAGE_COUNT, u"%d"},
    {IDS_FRONT_PANEL_NOTICE,
     u"This job was sucessfully posted to the printer and is in the process of being sent. To cancel it go to the "
     u"printers front panel and select \"Fax Jobs Status\" under Fax\\Fax Menu\\Send Options."},
    {IDS_STARTING_UP, u"Starting Up..."},
};

// The initialiser registers the English table as a side effect, before this file's loader can find
// any text in it.
const bool kRegistered = [] {
  for (const StringEntry& e : kEnglish) zu::file::RegisterString(&kAnchor, 0x0409, e.uId, e.pszText);
  return true;
}();

// The string at the id's place in an RT_STRING block: 16 counted texts one after the other.
bool StringOfBlock(const WCHAR* pBlock, DWORD cbBlock, UINT uId, std::u16string& wsText) {
  // The block size comes in bytes, while counts and positions are in 16-bit units.
  const size_t nUnits = cbBlock / sizeof(WCHAR);
  size_t pos = 0;
  for (UINT i = 0; i < uId % 16; ++i) {
    if (pos >= nUnits) return false;
    // Each text is its length followed by that many units, without a terminator. An unused place
    // is a zero length and still takes one unit.
    pos += 1 + pBlock[pos];
  }
  // The length is read only once its own position is known to be inside the block; then the whole
  // text has to fit too.
  if (pos >= nUnits || pos + 1 + pBlock[pos] > nUnits) return false;
  wsText.assign(pBlock + pos + 1, pBlock[pos]);
  // An empty place counts as missing, which lets the loader go on to the next language.
  return !wsText.empty();
}

}  // namespace

std::u16string LoadStatusString(UINT uId, LANGID wLanguage) {
  (void)kRegistered;
  const HMODULE hModule = zu::file::ModuleOfAddress(&kAnchor);
  // Blocks hold 16 ids and are numbered from 1: id 3001 gives 3001 / 16 + 1 = block 188, and 3001
  // % 16 = 9 texts are skipped in it.
  const WORD wBlock = static_cast<WORD>(uId / 16 + 1);
  // English comes second, so it also serves when the requested language has the block but no text
  // at this place.
  for (const LANGID wTry : {wLanguage, static_cast<LANGID>(0x0409)}) {
    HRSRC hRes = FindResourceExW(hModule, RT_STRING, MAKEINTRESOURCEW(wBlock), wTry);
    if (hRes == nullptr) continue;
    const auto* pBlock = static_cast<const WCHAR*>(LockResource(LoadResource(hModule, hRes)));
    std::u16string wsText;
    if (pBlock != nullptr && StringOfBlock(pBlock, SizeofResource(hModule, hRes), uId, wsText)) return wsText;
  }
  return u"";
}

std::u16string FormatStatusText(const std::u16string& wsFormat, ...) {
  va_list args;
  va_start(args, wsFormat);
  va_list probe;
  // Measuring uses up a va_list, so it runs on a copy and leaves args untouched for the real
  // formatting.
  va_copy(probe, args);
  const int nLength = _vscwprintf(wsFormat.c_str(), probe);
  va_end(probe);
  std::u16string wsText;
  if (nLength > 0) {
    // The measured length excludes the terminator: "%d of %d" with 2 and 10 gives 7 units and a
    // buffer of 8. A negative length, meaning a formatting error, skips this and returns an empty
    // text.
    std::vector<WCHAR> buffer(static_cast<size_t>(nLength) + 1, 0);
    if (vswprintf_s(buffer.data(), buffer.size(), wsFormat.c_str(), args) >= 0) wsText.assign(buffer.data());
  } else if (nLength == 0) {
    wsText.clear();
  }
  va_end(args);
  return wsText;
}

}  // namespace ZuDovecastStatus
