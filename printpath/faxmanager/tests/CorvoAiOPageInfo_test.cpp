/*
 * Pins the starting values of the page record and the copy rules of the page and output records.
 * Copies carry their own strings, but a copied or assigned output record gets no file handle, so
 * that just one object closes it.
 */
#include "printpath/faxmanager/CorvoAiOPageInfo.h"

#include <gtest/gtest.h>

#include "platform/base/WinError.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "printpath/faxmanager/CorvoAiOIPOutput.h"

namespace {

using namespace ZuFax;

// Unfilled fields do not share one value: the width starts at 0, the height at 0xFFFFFFFF.
TEST(CorvoAiOPageInfoTest, ConstructionValues) {
  CCorvoAiOPageInfo page;
  EXPECT_EQ(0u, page.m_nJpegQuality);
  EXPECT_EQ(-1.0, page.m_dReserved1);
  EXPECT_EQ(0xFFFFFFFFu, page.m_nBitsPerPixel);
  EXPECT_EQ(0u, page.m_nWidth);
  EXPECT_EQ(0xFFFFFFFFu, page.m_nHeight);
  EXPECT_EQ(0xFFFFFFFFu, page.m_nPageNumber);
  EXPECT_EQ(0xFFFFFFFFu, page.m_nPageID);
  EXPECT_EQ(DWORD(kDocumentPage), page.m_nPageKind);
  EXPECT_TRUE(page.m_strFileName.empty());
}

TEST(CorvoAiOPageInfoTest, CopiesOwnTheirStrings) {
  CCorvoAiOPageInfo page;
  EXPECT_EQ(S_OK, page.put_FileName(u"C:\\job\\CL2PG001.bmp"));
  EXPECT_EQ(S_OK, page.put_PipeType(u".QdBWFax"));
  page.m_nWidth = 2592;
  CCorvoAiOPageInfo copy(page);
  copy.put_FileName(u"other");
  std::u16string name;
  EXPECT_EQ(S_OK, page.get_FileName(name));
  EXPECT_EQ(u"C:\\job\\CL2PG001.bmp", name);
  EXPECT_EQ(u".QdBWFax", copy.m_strPipeType);
  EXPECT_EQ(2592u, copy.m_nWidth);

  // The reference keeps the self-assignment from being obvious to the compiler.
  CCorvoAiOPageInfo& self = page;
  page = self;
  EXPECT_EQ(u"C:\\job\\CL2PG001.bmp", page.m_strFileName) << "assignment to itself";
}

TEST(CorvoAiOIPOutputTest, OnlyTheOwnerClosesTheHandle) {
  CCorvoAiOIPOutput output;
  EXPECT_EQ(4096u, output.m_nBufferSize);
  EXPECT_EQ(nullptr, output.m_hOutputFile);
  output.put_FileName(u"C:\\job\\CL2PG001_stage2.pcx");
  // An event serves as the handle because SetEvent can later tell whether it is still open.
  HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, hEvent);
  output.m_hOutputFile = hEvent;
  {
    // The inner block destroys both copies before the handle is tried again.
    CCorvoAiOIPOutput copy(output);
    EXPECT_EQ(nullptr, copy.m_hOutputFile);
    std::u16string name;
    copy.get_FileName(name);
    EXPECT_EQ(u"C:\\job\\CL2PG001_stage2.pcx", name);
    CCorvoAiOIPOutput assigned;
    assigned = output;
    EXPECT_EQ(nullptr, assigned.m_hOutputFile);
  }
  EXPECT_TRUE(SetEvent(hEvent)) << "the copies left the handle open";
}

}  // namespace
