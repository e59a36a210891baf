/*
 * Turns a page's record into the texts and font of its header line. ComposeTTIHeader looks the
 * page up before it writes anything, then sets the font through SetupTTIFontInfo and passes each
 * text through SetText, where it is cut to its field. Nothing is kept between calls: the left text
 * depends on the clock when the page is composed, the font on the process's ANSI code page.
 */
#include "printpath/faxmanager/TTIHeader.h"

#include <cstring>

#include "foundation/logging/Logging.h"
#include "platform/base/CodePage.h"
#include "platform/base/WideFormat.h"
#include "platform/kernel/Time.h"
#include "printpath/faxmanager/FaxImagePipe.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

constexpr float kLargePointSize = 18.0f;

// Keeps one element for the terminator and zeroes the whole tail, so nothing of a longer earlier
// text remains. With N = 4, "p.12" is stored as "p.1".
template <size_t N>
void SetText(WCHAR (&field)[N], const std::u16string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
  std::memset(field + n, 0, (N - n) * sizeof(WCHAR));
}

std::u16string CentreText(const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber) {
  if (wsHeaderName.empty()) return wsFaxNumber;
  if (wsFaxNumber.empty()) return wsHeaderName;
  return wsHeaderName + u" " + wsFaxNumber;
}

// A code page without a case, such as 1252, takes 11.
WORD CharSetOfCodePage(UINT nCodePage) {
  switch (nCodePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1361: return 130;
    default: return 11;
  }
}

}  // namespace

// Face and character set are chosen separately: 936 gets set 134 but still Arial.
void SetupTTIFontInfo(UINT nCodePage, ZuImagePipeline::HeaderInfo& header) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::SetupTTIFontInfo", u"code page = %u", nCodePage);
  SetText(header.m_wszFaceName, nCodePage == 932 ? u"MS Mincho" : u"Arial");
  header.m_wCharSet = CharSetOfCodePage(nCodePage);
}

void FormatDateAndTime(std::u16string& wsDateTime) {
  static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  SYSTEMTIME st{};
  GetLocalTime(&st);
  wsDateTime.clear();
  // Guards the index into kMonths; the text is already cleared, so a bad month gives an empty one.
  if (st.wMonth < 1 || st.wMonth > 12) return;
  // Hours 0 and 12 both become 12 and 14 becomes 2, so 00:05 reads "12:05 AM".
  const WORD hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
  WCHAR buffer[260] = {};
  const int n = swprintf_s(buffer, u"%s %02u %02u %02u:%02u %s", kMonths[st.wMonth - 1], st.wDay,
                           st.wYear % 100, hour12, st.wMinute, st.wHour < 12 ? u"AM" : u"PM");
  if (n > 0) wsDateTime.assign(buffer, static_cast<size_t>(n));
}

HRESULT ComposeTTIHeader(const CFaxImagePipe& store, const std::u16string& wsHeaderName,
                         const std::u16string& wsFaxNumber, DWORD nPageID, ZuImagePipeline::HeaderInfo& header) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::ComposeTTIHeader", u"page = %u", nPageID);
  CCorvoAiOPageInfo page;
  if (FAILED(store.GetFaxPage(nPageID, page))) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::ComposeTTIHeader - GetFaxPage Failed.");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  // For other pages the point size stays what the caller put there.
  if (page.m_strPipeType == u".QdBWFax" && page.m_nResolution == 1) header.m_fPointSize = kLargePointSize;
  SetupTTIFontInfo(GetACP(), header);
  std::u16string wsLeft;
  // Later pages pass an empty text on, which wipes a date left in a reused header.
  if (page.m_nPageNumber == 1) FormatDateAndTime(wsLeft);
  SetText(header.m_wszLeft, wsLeft);
  SetText(header.m_wszCenter, CentreText(wsHeaderName, wsFaxNumber));
  WCHAR wszRight[ZuImagePipeline::kHeaderTextLength] = {};
  swprintf_s(wszRight, u"p.%02d", static_cast<int>(page.m_nPageNumber));
  SetText(header.m_wszRight, wszRight);
  return S_OK;
}

}  // namespace ZuFax
