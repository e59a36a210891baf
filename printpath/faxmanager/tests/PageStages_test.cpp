/*
 * Pins the pure rules that the page conversion builds on: the target page size, the input record a
 * pipe starts from, and the file names of the stages. No file is touched, since each function
 * computes its result from its arguments alone. The tables include values outside the usual range,
 * because unknown resolutions and media must fall back to a defined size instead of failing.
 */
#include "printpath/faxmanager/PageStages.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace {

using namespace ZuFax;

TEST(PageStagesTest, TargetSizeByResolutionMediaAndLine) {
  // Without the laser flag, resolutions 3 and 4 give 300-dpi sizes and the others 200-dpi ones, so
  // letter is 11 * 300 = 3300 or 11 * 200 = 2200 rows. Media 0 and 7 fall back to letter. With the
  // flag the width stays 2528 and the height 3300, except for legal at resolution 3, which has
  // 4200.
  struct Case {
    DWORD resolution, media;
    DWORD inkjetWidth, inkjetHeight, laserWidth, laserHeight;
  } cases[] = {
      {3, kMediaLetter, 2592, 3300, 2528, 3300}, {4, kMediaA4, 2592, 3507, 2528, 3300},
      {3, kMediaLegal, 2592, 4200, 2528, 4200},  {4, 7, 2592, 3300, 2528, 3300},
      {1, kMediaLetter, 1728, 2200, 2528, 3300}, {2, kMediaA4, 1728, 2339, 2528, 3300},
      {1, kMediaLegal, 1728, 2800, 2528, 3300},  {2, 0, 1728, 2200, 2528, 3300},
      {0, kMediaA4, 1728, 2339, 2528, 3300},     {9, kMediaLegal, 1728, 2800, 2528, 3300},
  };
  for (const Case& c : cases) {
    const PageSize inkjet = TargetPageSize(c.resolution, c.media, false);
    const PageSize laser = TargetPageSize(c.resolution, c.media, true);
    EXPECT_EQ(inkjet.nWidth, c.inkjetWidth) << "resolution " << c.resolution << ", media " << c.media;
    EXPECT_EQ(inkjet.nHeight, c.inkjetHeight) << "resolution " << c.resolution << ", media " << c.media;
    EXPECT_EQ(laser.nWidth, c.laserWidth) << "laser, resolution " << c.resolution << ", media " << c.media;
    EXPECT_EQ(laser.nHeight, c.laserHeight) << "laser, resolution " << c.resolution << ", media " << c.media;
  }
}

TEST(PageStagesTest, DefaultInputRecord) {
  using ZuImagePipeline::kOneDpi;
  // The laser pipes ignore the resolution and take 1-bit input even for gray, whereas the Qd gray
  // pipe takes 24-bit colour. Resolution 7 is treated like 1, 200 by 100 dpi.
  struct Case {
    const char16_t* pipe;
    DWORD resolution;
    LONG width, bits, components, xDpi, yDpi;
  } cases[] = {
      {kPipeQdBW, 1, 1728, 1, 1, 200, 100},      {kPipeQdBW, 2, 1728, 1, 1, 200, 200},
      {kPipeQdGray, 3, 2592, 24, 3, 300, 300},   {kPipeQdColor, 4, 2592, 24, 3, 300, 300},
      {kPipeQdColor, 7, 1728, 24, 3, 200, 100},  {kPipeLaserBW, 1, 2528, 1, 1, 300, 300},
      {kPipeLaserGray, 2, 2528, 1, 1, 300, 300},
  };
  for (const Case& c : cases) {
    const ZuImagePipeline::ImageInfo info = DefaultInputInfo(c.pipe, c.resolution, 7);
    const std::string what = zu::ToUtf8(c.pipe) + " at " + std::to_string(c.resolution);
    EXPECT_EQ(info.m_lWidth, c.width) << what;
    EXPECT_EQ(info.m_lBitsPerPixel, c.bits) << what;
    EXPECT_EQ(info.m_lComponents, c.components) << what;
    // Resolutions are stored scaled by kOneDpi, so a plain dpi number must be multiplied before it
    // is compared or assigned.
    EXPECT_EQ(info.m_lXResolution, c.xDpi * kOneDpi) << what;
    EXPECT_EQ(info.m_lYResolution, c.yDpi * kOneDpi) << what;
    EXPECT_EQ(info.m_lHeight, -1) << what;
    EXPECT_EQ(info.m_lPassThrough1, 1) << what;
    EXPECT_EQ(info.m_lPassThrough2, 7) << what << ": the page number";
    EXPECT_EQ(info.m_lDNL, 0) << what;
  }
}

TEST(PageStagesTest, StageNamesLookAtTheFileNameOnly) {
  // StageOneName and T6Name replace the extension, while StageName cuts at the last underscore.
  // CL2PG001.bmp has no underscore and so keeps its .bmp before _stage2.pcx. Dots and underscores
  // in folder names, as in a.b_c, must not count, or the file would land in another folder.
  struct Case {
    std::u16string from, stageOne, stageTwo, t6;
  } cases[] = {
      {u"C:\\job\\CL2PG001.bmp", u"C:\\job\\CL2PG001_stage1.bmp", u"C:\\job\\CL2PG001.bmp_stage2.pcx",
       u"C:\\job\\CL2PG001.g4f"},
      {u"C:\\job\\CL2PG001_stage1.bmp", u"C:\\job\\CL2PG001_stage1_stage1.bmp", u"C:\\job\\CL2PG001_stage2.pcx",
       u"C:\\job\\CL2PG001_stage1.g4f"},
      {u"C:\\a.b_c\\page", u"C:\\a.b_c\\page_stage1.bmp", u"C:\\a.b_c\\page_stage2.pcx", u"C:\\a.b_c\\page.g4f"},
      {u"page_x.y", u"page_x_stage1.bmp", u"page_stage2.pcx", u"page_x.g4f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StageOneName(c.from), c.stageOne) << zu::ToUtf8(c.from);
    EXPECT_EQ(StageName(c.from, u"_stage2.pcx"), c.stageTwo) << zu::ToUtf8(c.from);
    EXPECT_EQ(T6Name(c.from), c.t6) << zu::ToUtf8(c.from);
  }
  // Everything from the last underscore goes, so a stage's suffix is swapped for the next one and
  // suffixes do not pile up.
  EXPECT_EQ(StageName(u"C:\\job\\CL2PG001_stage1ReducedX.bmp", u"_stage1ReducedY.bmp"),
            u"C:\\job\\CL2PG001_stage1ReducedY.bmp");
  EXPECT_EQ(StageName(u"C:\\job\\CL2PG001_stage2.pcx", u"_stage3.mh"), u"C:\\job\\CL2PG001_stage3.mh");
}

}  // namespace
