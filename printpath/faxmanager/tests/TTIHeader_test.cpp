// The header texts of a page: date on page 1 only, the centre from name and number, the page number, the font
// by code page and the larger point size of standard-resolution monochrome pages.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/base/Utf.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/TTIHeader.h"

namespace ZuFax {
namespace {

using ZuImagePipeline::HeaderInfo;

// The copy ends at the first zero character, so whatever lies behind a field's terminator is not
// compared.
std::u16string Text(const WCHAR* field) { return std::u16string(field); }

// Each Add puts one page into the pipe and returns its ID, read after AddFaxPage. The tests pass
// that ID, not the page number, to ComposeTTIHeader.
struct Store {
  CFaxImagePipe pipe;
  DWORD Add(DWORD pageNumber, const std::u16string& pipeType = u".QdBWFax", DWORD resolution = 2) {
    CCorvoAiOPageInfo page;
    page.m_nPageNumber = pageNumber;
    page.m_nResolution = resolution;
    page.put_PipeType(pipeType);
    pipe.AddFaxPage(page);
    return page.m_nPageID;
  }
};

// A space joins name and number only when both are present; with one of them empty, the other
// stands alone without a stray space.
TEST(TTIHeader, CentreTextFromHeaderNameAndFaxNumber) {
  struct Case {
    std::u16string name, number, centre;
  } cases[] = {
      {u"Corvo Office", u"5550100", u"Corvo Office 5550100"},
      {u"", u"5550100", u"5550100"},
      {u"Corvo Office", u"", u"Corvo Office"},
      {u"", u"", u""},
  };
  Store store;
  const DWORD id = store.Add(2);
  for (const Case& c : cases) {
    HeaderInfo h;
    ASSERT_EQ(ComposeTTIHeader(store.pipe, c.name, c.number, id, h), S_OK);
    EXPECT_EQ(Text(h.m_wszCenter), c.centre) << zu::ToUtf8(c.name) << " / " << zu::ToUtf8(c.number);
  }
}

// The page number is padded to two digits and grows beyond that: 7 gives p.07, 123 gives p.123.
// All pages go into one store, so the fourth page added still shows its own number 123, not its
// place in the pipe.
TEST(TTIHeader, DateOnTheFirstPageOnlyAndThePageNumberAtTheRight) {
  struct Case {
    DWORD pageNumber;
    bool date;
    std::u16string right;
  } cases[] = {{1, true, u"p.01"}, {2, false, u"p.02"}, {7, false, u"p.07"}, {123, false, u"p.123"}};
  Store store;
  for (const Case& c : cases) {
    HeaderInfo h;
    ASSERT_EQ(ComposeTTIHeader(store.pipe, u"Corvo", u"5550100", store.Add(c.pageNumber), h), S_OK);
    EXPECT_EQ(Text(h.m_wszRight), c.right) << c.pageNumber;
    const std::string left = zu::ToUtf8(Text(h.m_wszLeft));
    if (c.date) {
      // The text depends on the clock, so only its shape is checked, as in "Jan 05 24 09:30 AM".
      // The hour runs from 01 to 12; 00 does not match.
      EXPECT_TRUE(std::regex_match(left, std::regex("[A-Z][a-z]{2} [0-3][0-9] [0-9]{2} (0[1-9]|1[0-2]):[0-5][0-9] [AP]M")))
          << "\"" << left << "\"";
    } else {
      EXPECT_EQ(left, "") << c.pageNumber;
    }
    EXPECT_EQ(Text(h.m_wszCenter), u"Corvo 5550100") << c.pageNumber;
  }
}

// Of these code pages only 932 changes the face. 437 gets the same charset and face as 1252.
TEST(TTIHeader, FontByCodePage) {
  struct Case {
    UINT codePage;
    WORD charset;
    std::u16string face;
  } cases[] = {{1252, 11, u"Arial"}, {932, 128, u"MS Mincho"}, {936, 134, u"Arial"}, {949, 129, u"Arial"},
               {950, 136, u"Arial"}, {874, 222, u"Arial"},   {1250, 238, u"Arial"}, {1251, 204, u"Arial"},
               {1253, 161, u"Arial"}, {1254, 162, u"Arial"}, {1255, 177, u"Arial"}, {1256, 178, u"Arial"},
               {1257, 186, u"Arial"}, {1361, 130, u"Arial"}, {437, 11, u"Arial"}};
  for (const Case& c : cases) {
    HeaderInfo h;
    SetupTTIFontInfo(c.codePage, h);
    EXPECT_EQ(h.m_wCharSet, c.charset) << c.codePage;
    EXPECT_EQ(Text(h.m_wszFaceName), c.face) << c.codePage;
  }
}

// Both conditions are needed for 18 points: .QdBWFax at resolution 2 or 3 and .QdGrayFax at
// resolution 1 stay at 9.
TEST(TTIHeader, StandardMonochromePagesTakeEighteenPoints) {
  struct Case {
    const char16_t* pipe;
    DWORD resolution;
    float points;
  } cases[] = {{u".QdBWFax", 1, 18.0f}, {u".QdBWFax", 2, 9.0f}, {u".QdGrayFax", 1, 9.0f}, {u".QdBWFax", 3, 9.0f}};
  for (const Case& c : cases) {
    Store store;
    HeaderInfo h;
    ComposeTTIHeader(store.pipe, u"", u"", store.Add(1, c.pipe, c.resolution), h);
    EXPECT_EQ(float{h.m_fPointSize}, c.points) << zu::ToUtf8(c.pipe) << " at " << c.resolution;
    EXPECT_EQ(Text(h.m_wszFaceName), u"Arial");
  }
}

// The same HeaderInfo goes through both calls, so the failing one must return before it touches
// the centre or right text.
TEST(TTIHeader, AnUnknownPageLeavesThePreviousTexts) {
  Store store;
  HeaderInfo h;
  ASSERT_EQ(ComposeTTIHeader(store.pipe, u"Corvo", u"1", store.Add(3), h), S_OK);
  EXPECT_EQ(ComposeTTIHeader(store.pipe, u"Other", u"2", 999, h), ZU_E_FAX_FAILURE);
  EXPECT_EQ(Text(h.m_wszCenter), u"Corvo 1");
  EXPECT_EQ(Text(h.m_wszRight), u"p.03");
}

// The full text has 75 + 1 + 10 = 86 characters. The cut keeps the name, the space and "012", and
// the terminator sits at index 79.
TEST(TTIHeader, LongTextsAreCutAtSeventyNineCharacters) {
  Store store;
  HeaderInfo h;
  const std::u16string name(75, u'N');
  ComposeTTIHeader(store.pipe, name, u"0123456789", store.Add(2), h);
  const std::u16string centre = Text(h.m_wszCenter);
  EXPECT_EQ(centre.size(), 79u);
  EXPECT_EQ(centre, (name + u" 0123456789").substr(0, 79));
  EXPECT_EQ(h.m_wszCenter[79], 0);
}

}  // namespace
}  // namespace ZuFax
