// The header line read back by an independent reader: tesseract reads the page number and the fax number out of
// the header rows the transform puts on one-bit pages at 200 and 300 dpi and on colour pages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "printpath/imagepipeline/HeaderTransform.h"
#include "printpath/testing/PipelineTestUtil.h"
#include "platform/testing/TestRoot.h"

// Renders a fax header through the header transform, turns the resulting rows into a gray picture,
// and has the external tesseract program read it back. RenderHeader runs a short white page
// through the pipeline and enlarges the header rows; Read crops a share of the columns to a PGM
// file, spawns the reader and returns its text without blanks. The test calls Read for the left,
// centre and right thirds or so of each header and compares the texts. The child process gets this
// process's environment, so variables must be set before the first Read.
extern char** environ;

namespace ZuImagePipeline {
namespace {

using pipetest::Bytes;

template <size_t N>
void Set(WCHAR (&field)[N], const std::u16string& text) {
  // Clears the rest of the field as well as copying; a text of N or more characters is cut and
  // leaves no terminating zero.
  for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : 0;
}

// The header rows of a white page through the transform, as 8-bit gray (0 black) scaled up for the reader.
struct HeaderImage {
  LONG width = 0;
  LONG rows = 0;
  Bytes gray;
};

// Gives an image with an empty gray buffer when the pipeline fails, which the caller must check
// before reading.
HeaderImage RenderHeader(const HeaderInfo& header, const ImageInfo& info, int scale) {
  DWORD cbRow = 0;
  RowBytes(info.m_lWidth, info.m_lBitsPerPixel, &cbRow);
  const LONG pageRows = 8;
  // Zero bytes are a white page at one bit per pixel, where a set bit is black; only the 24-bit
  // page needs filling.
  Bytes page(static_cast<size_t>(cbRow) * pageRows, 0);
  if (info.m_lBitsPerPixel == 24) {
    for (size_t i = 0; i < page.size(); i += 3) {
      page[i] = 255;  // white in luminance and chrominance
      page[i + 1] = page[i + 2] = 127;
    }
  }
  std::vector<pipetest::StageSpec> specs;
  specs.push_back(pipetest::Stage<CHeaderTransform>({reinterpret_cast<UINT_PTR>(&header)}));
  Bytes out;
  if (pipetest::RunRows(std::move(specs), info, page, &out) != kStatusDone) return {};
  // The first header row replaces page row 1, so seven of the eight page rows follow the header:
  // 35 rows out means 28 header rows. This holds only without overlay.
  const LONG headerRows = static_cast<LONG>(out.size() / cbRow) - (pageRows - 1);
  const LONG border = 16;
  HeaderImage image;
  // At scale 3 a row of 1728 pixels becomes 5184, and 5216 with the white border on both sides.
  image.width = info.m_lWidth * scale + 2 * border;
  image.rows = headerRows * scale + 2 * border;
  image.gray.assign(static_cast<size_t>(image.width) * image.rows, 255);
  for (LONG y = 0; y < headerRows * scale; ++y) {
    const BYTE* row = out.data() + static_cast<size_t>(y / scale) * cbRow;
    for (LONG x = 0; x < info.m_lWidth * scale; ++x) {
      const LONG sx = x / scale;
      // Both formats end up as black text on white: a set bit, most significant first, becomes 0,
      // and a colour pixel gives its first byte, the luminance.
      const BYTE level = info.m_lBitsPerPixel == 1 ? (((row[sx / 8] >> (7 - sx % 8)) & 1) ? 0 : 255) : row[3 * sx];
      image.gray[static_cast<size_t>(y + border) * image.width + x + border] = level;
    }
  }
  return image;
}

// What tesseract reads in the columns [from, to) of the image (a fraction of its width), without blanks. A
// character list narrows what it may read (the page number field holds "p." and digits only).
std::string Read(const HeaderImage& image, double from, double to, const std::string& name,
                 const std::string& characters = "") {
  const std::string dir = zu::testing::MakeTempDir("ocr");
  const std::string pgm = dir + "/" + name + ".pgm";
  // Neighbouring crops cut at the same truncated column, so they neither overlap nor leave a gap:
  // at width 5216, 0.3 gives 1564 for both the left and the centre.
  const LONG x0 = static_cast<LONG>(image.width * from), x1 = static_cast<LONG>(image.width * to);
  {
    // The inner scope closes the file, so that all of it is written before the reader opens it.
    std::ofstream f(pgm, std::ios::binary);
    f << "P5\n" << (x1 - x0) << " " << image.rows << "\n255\n";
    for (LONG y = 0; y < image.rows; ++y) {
      f.write(reinterpret_cast<const char*>(image.gray.data() + static_cast<size_t>(y) * image.width + x0), x1 - x0);
    }
  }
  const std::string base = dir + "/" + name;
  const std::string whitelist = "tessedit_char_whitelist=" + characters;
  // Without a character list the null in the place of "-c" ends the arguments early, and the
  // whitelist string after it is not seen. Page segmentation mode 7 treats the picture as a single
  // line of text.
  const char* argv[] = {"tesseract", pgm.c_str(), base.c_str(), "--psm", "7",
                        characters.empty() ? nullptr : "-c", whitelist.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "tesseract", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // This text fails every comparison in the test, the empty left field included, and shows the
  // cause in the message.
  if (spawned != 0) return "<tesseract missing: scripts/install-deps>";
  int status = 0;
  // The text file is complete only once the child has ended.
  waitpid(pid, &status, 0);
  std::ifstream in(base + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // Spaces the reader puts in or drops do not matter then: "Mar 05" is compared as "Mar05". The
  // line end goes too, so an empty field reads as "".
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  return s;
}

TEST(HeaderOcr, TheReaderFindsPageAndFaxNumbers) {
  struct Case {
    const char* name;
    ImageInfo info;
    float points;
    DWORD background, text;
    // Brings the horizontal resolution to 600 dpi in each case: 200 x 3 or 300 x 2.
    int scale;
  } cases[] = {
      {"value 2, one bit at 200 x 200", pipetest::Info(1728, 1, 1, -1, 200, 200), 9.0f, 0, 0xFFFFFF, 3},
      {"value 3, one bit at 300 x 300", pipetest::Info(2592, 1, 1, -1, 300, 300), 9.0f, 0, 0xFFFFFF, 2},
      {"value 4, one bit at 300 x 300", pipetest::Info(2592, 1, 1, -1, 300, 300), 9.0f, 0, 0xFFFFFF, 2},
      {"colour page at 200 x 200", pipetest::Info(1728, 24, 3, -1, 200, 200), 9.0f, 0x7F7FFF, 0x7F7F00, 3},
      {"colour page at value 1", pipetest::Info(1728, 24, 3, -1, 200, 100), 18.0f, 0x7F7FFF, 0x7F7F00, 3},
  };
  setenv("OMP_THREAD_LIMIT", "1", 1);  // one thread each, so that parallel tests do not crowd the machine
  int n = 0;
  for (const Case& c : cases) {
    for (int page : {1, 2}) {
      HeaderInfo h;
      Set(h.m_wszLeft, page == 1 ? u"Mar 05 24 02:07 PM" : u"");
      Set(h.m_wszCenter, u"Corvo 5550100");
      Set(h.m_wszRight, page == 1 ? u"p.01" : u"p.02");
      Set(h.m_wszFaceName, u"Arial");
      h.m_wCharSet = 11;
      h.m_fPointSize = c.points;
      h.m_dwBackground = c.background;
      h.m_dwText = c.text;
      const HeaderImage image = RenderHeader(h, c.info, c.scale);
      ASSERT_FALSE(image.gray.empty()) << c.name;
      // The counter gives each header its own file names across cases and pages.
      const std::string name = "header" + std::to_string(n++);
      const std::string left = Read(image, 0.0, 0.3, name + "left");
      const std::string centre = Read(image, 0.3, 0.7, name + "centre");
      const std::string right = Read(image, 0.7, 1.0, name + "right", "p.0123456789");
      EXPECT_NE(centre.find("5550100"), std::string::npos) << c.name << " page " << page << ": read \"" << centre << "\"";
      EXPECT_EQ(right, page == 1 ? "p.01" : "p.02") << c.name << " page " << page;
      if (page == 1) {
        EXPECT_NE(left.find("Mar05"), std::string::npos) << c.name << ": read \"" << left << "\"";
      } else {
        EXPECT_EQ(left, "") << c.name << ": the left stays empty after page 1";
      }
    }
  }
}

}  // namespace
}  // namespace ZuImagePipeline
