// The main page's HTML resources and the two button images its style sheet draws the buttons with.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "platform/file/FileIo.h"
#include "senddialog/state/DovecastDialogState.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

// The style sheet names bg_button_a.gif and bg_button_span.gif without a folder, so both images
// have to lie beside the page under those names.
constexpr const WCHAR* kRecipientsPage =
    u"<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8' /></head><style type="
    u"'text/css'>body{    background-color:#FFF; margin:0px; }p{    font-family:Arial, Helvetica, sans-ser"
    u"if;    font-size:14px;    color: #FFF;}.clear { /* generic container (i.e. div) for floating buttons"
    u" */    overflow:hidden;    width: 100%;} a.button{ color: #FFF; font: normal 12px Comic Sans MS;    "
    u"text-decoration: none;} a.link{    color:#c00; font: normal 12px Comic Sans MS; text-decoration: und"
    u"erline;} h1.button {    background: transparent url('bg_button_a.gif') no-repeat scroll top right;  "
    u"  color: #FFF;    display: block;    float: left;    font: normal 12px arial, sans-serif;    height:"
    u" 24px;    margin-right: 0px;    padding-right: 15px; /* sliding doors padding */    text-decoration:"
    u" none;}h1.button span {    background: transparent url('bg_button_span.gif') no-repeat;    display: "
    u"block; line-height: 14px; padding: 4px 0 4px 10px;}h1.button:active {    background-position: bottom"
    u" right;    color: #FFF;    outline: none; /* hide dotted outline in Firefox */}h1.button:active span"
    u" {    background-position: bottom left;    padding: 5px 0 5px 12px; /* push text down 1px */}#splitv"
    u", #splith, {white-space: nowrap;}h1.link { background: transparent color: #c00; display: block; floa"
    u"t: left; font: normal 12px Comic Sans MS; height: 24px; padding: 5px 5px 5px 5px; text-decoration: u"
    u"nderline;}</style><body style='border:0'><table border='0' style='width: 725px;'><tr><td width='725'"
    u"><div style='border-style:none;' width:725px; height: 100px;>~~Fax_Recipients~~</div></td></tr></tab"
    u"le></body></html>";

constexpr const WCHAR* kEmptyPage = u"<html><head></head><body style='border:0'></body></html>";

// Four colours: white, the button's border, its upper and its lower half.
constexpr BYTE kPalette[12] = {0xFF, 0xFF, 0xFF, 0x1F, 0x4E, 0x79, 0x5B, 0x9B, 0xD5, 0x2E, 0x75, 0xB6};

// Packs codes into bytes with the lowest bit first, as GIF image data requires. Bits that do not
// yet fill a byte wait in m_nBits, so Flush has to follow the last Put.
class CGifBits {
 public:
  explicit CGifBits(std::vector<BYTE>& data) : m_data(data) {}
  // nCode must fit in nWidth bits, or its upper bits would run into the next code. Example: 4, 1,
  // 1 at width 3 gather as 4 + 8 + 64 = 0x4C in nine bits; one byte goes out and one zero bit
  // stays.
  void Put(unsigned nCode, unsigned nWidth) {
    m_nBits |= nCode << m_nCount;
    m_nCount += nWidth;
    while (m_nCount >= 8) {
      m_data.push_back(static_cast<BYTE>(m_nBits & 0xFF));
      m_nBits >>= 8;
      m_nCount -= 8;
    }
  }
  // Fills the last byte up with zero bits; with nothing waiting it adds no byte.
  void Flush() {
    if (m_nCount > 0) m_data.push_back(static_cast<BYTE>(m_nBits & 0xFF));
    m_nBits = m_nCount = 0;
  }

 private:
  // Held by reference, so the vector must outlive the packer.
  std::vector<BYTE>& m_data;
  unsigned m_nBits = 0;
  unsigned m_nCount = 0;
};

// A GIF89a image of literal codes only: a clear code after every two pixels keeps the code width at three bits,
// so no string table is needed and every decoder reads it.
template <class Pixel>
std::vector<BYTE> BuildGif(unsigned nWidth, unsigned nHeight, Pixel pixel) {
  // Codes 0 to 3 are palette indexes, so pixel may return nothing higher: 4 and 5 would be read as
  // clear and end.
  constexpr unsigned kClear = 4, kEnd = 5, kCodeWidth = 3;
  std::vector<BYTE> codes;
  CGifBits bits(codes);
  unsigned nRun = 0;
  for (unsigned y = 0; y < nHeight; ++y) {
    for (unsigned x = 0; x < nWidth; ++x) {
      // nRun counts pixels across the whole image, not per row, so an odd width does not upset the
      // pairs.
      if (nRun++ % 2 == 0) bits.Put(kClear, kCodeWidth);
      bits.Put(pixel(x, y), kCodeWidth);
    }
  }
  bits.Put(kEnd, kCodeWidth);
  bits.Flush();

  std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a'};
  // GIF stores 16-bit numbers with the low byte first: 300 becomes 0x2C 0x01.
  auto put16 = [&gif](unsigned n) {
    gif.push_back(static_cast<BYTE>(n & 0xFF));
    gif.push_back(static_cast<BYTE>(n >> 8));
  };
  put16(nWidth);
  put16(nHeight);
  // 0x81 announces a global colour table of four entries, so exactly the 12 bytes of kPalette must
  // follow.
  gif.insert(gif.end(), {0x81, 0x00, 0x00});
  gif.insert(gif.end(), std::begin(kPalette), std::end(kPalette));
  gif.push_back(0x2C);
  put16(0);
  put16(0);
  put16(nWidth);
  put16(nHeight);
  // No local colour table, then a minimum code size of 2. That size fixes the clear code at 4 and
  // the first code width at 3, so it must change together with the constants above.
  gif.insert(gif.end(), {0x00, 0x02});
  // Image data travels in blocks of at most 255 bytes, each led by its length. The 300 by 24 image
  // has 7200 pixels, 3600 clears and one end code: 32403 bits, or 4051 bytes, which gives 15 full
  // blocks and one of 226.
  for (size_t i = 0; i < codes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - i);
    gif.push_back(static_cast<BYTE>(n));
    gif.insert(gif.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
               codes.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  // The empty block ends the image data and 0x3B ends the file.
  gif.insert(gif.end(), {0x00, 0x3B});
  return gif;
}

// Gives a row's palette index: border at the top and bottom, otherwise the upper or lower half. At
// height 24, rows 1 to 11 give 2 and rows 12 to 22 give 3.
unsigned ButtonBody(unsigned y, unsigned nHeight) {
  if (y == 0 || y + 1 == nHeight) return 1;
  return y < nHeight / 2 ? 2 : 3;
}

// The left part and body of a button: rounded at its left end, open at its right.
const std::vector<BYTE>& ButtonSpanImage() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. The white corner pixels in column 0 make the rounding; 23 and 24 follow the image
  // height and must change with it.
  static const std::vector<BYTE> image = BuildGif(300, 24, [](unsigned x, unsigned y) -> unsigned {
    if (x == 0) return (y == 0 || y == 23) ? 0 : 1;
    return ButtonBody(y, 24);
  });
  return image;
}

// The right end of a button.
const std::vector<BYTE>& ButtonEndImage() {
  // Mirrors the span image: the border and white corners sit in column 17, the last of 18.
  static const std::vector<BYTE> image = BuildGif(18, 24, [](unsigned x, unsigned y) -> unsigned {
    if (x == 17) return (y == 0 || y == 23) ? 0 : 1;
    return ButtonBody(y, 24);
  });
  return image;
}

}  // namespace

// Returns a copy of the page text; the recipients page still holds its ~~Fax_Recipients~~ marker
// for the caller to replace.
std::u16string CDovecastDialogState::GetHTML(DWORD nResourceID) {
  if (nResourceID == kHtmlRecipientsPage) return kRecipientsPage;
  if (nResourceID == kHtmlEmptyPage) return kEmptyPage;
  // The module carries no other raw-data resource.
  return {};
}

// True does not prove that this call wrote an image: a file already at the path is kept whatever
// it contains, and an id without an image also counts as success.
bool CDovecastDialogState::SaveResource(std::u16string wsPath, DWORD nResourceID) {
  if (ZuUtils::CFileUtils::FileExists(wsPath)) return true;
  const std::vector<BYTE>* pImage = nResourceID == kImageButtonSpan  ? &ButtonSpanImage()
                                    : nResourceID == kImageButtonEnd ? &ButtonEndImage()
                                                                     : nullptr;
  // The module carries no HTML resource of any other id.
  if (pImage == nullptr) return true;
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD cbWritten = 0;
  // A write that reports success but stores fewer bytes counts as failed.
  const bool bWritten = WriteFile(hFile, pImage->data(), static_cast<DWORD>(pImage->size()), &cbWritten, nullptr) &&
                        cbWritten == pImage->size();
  CloseHandle(hFile);
  if (!bWritten) {
    // A partial file has to go, since the existence test at the top would accept it on the next
    // call.
    ZuUtils::CFileUtils::DeleteFileW(wsPath);
    return false;
  }
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Created %s", wsPath.c_str());
  return true;
}

}  // namespace ZuDovecastBusinessLogicLib
