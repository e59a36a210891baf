// What arrives when a letter is printed with zu-print to a queue of either device line: each page's declared
// size is the size its image codes, at every resolution and in colour, as libtiff and djpeg decode it; the page
// is a letter's length on the device; and one letter printed at 200 dpi and at 300 dpi arrives with the same
// geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/FreshSpooler.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "sim/app-host/tests/EmulatedQueue.h"

namespace {

using zu::testing::CEmulatedQueue;
using zu::testing::DeviceLine;
using zu::testing::ToolOutcome;

const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Sample(int page) {
  return zu::testing::SourceDir() + "/../samples/letter-" + std::to_string(page) + ".pbm";
}

// A PNM image (P4, P5 or P6) as rows of 8-bit gray or RGB samples; a P4 bit 1 is black (0).
struct Pnm {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
  bool Black(int x, int y) const {
    const uint8_t* p = samples.data() + (static_cast<size_t>(y) * width + x) * channels;
    int sum = 0;
    for (int c = 0; c < channels; ++c) sum += p[c];
    return sum < 128 * channels;
  }
};

bool ReadPnm(const std::string& bytes, Pnm& image) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  auto number = [&](int& v) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    return static_cast<bool>(in >> v);
  };
  int maxval = 1;
  if (!number(image.width) || !number(image.height) || (magic != "P4" && !number(maxval))) return false;
  in.get();
  const std::string data(std::istreambuf_iterator<char>(in), {});
  image.channels = magic == "P6" ? 3 : 1;
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  image.samples.assign(pixels * image.channels, 0);
  if (magic == "P4") {
    const size_t stride = (static_cast<size_t>(image.width) + 7) / 8;
    if (data.size() < stride * image.height) return false;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.samples[static_cast<size_t>(y) * image.width + x] =
            (static_cast<uint8_t>(data[y * stride + x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255;
    return true;
  }
  if ((magic != "P5" && magic != "P6") || maxval != 255 || data.size() < image.samples.size()) return false;
  std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(image.samples.size()), image.samples.begin());
  return true;
}

// The bounding box of the ink, in inches, of what lies below `skipInches` from the top (the header line).
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

Box InkBox(const Pnm& image, double xDpi, double yDpi, double skipInches) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = static_cast<int>(skipInches * yDpi); y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.Black(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {left / xDpi, top / yDpi, (right + 1) / xDpi, (bottom + 1) / yDpi};
}

// One line per page of a kept fax's fax.json: file kind width height xdpi ydpi warning-or-"-".
std::vector<std::vector<std::string>> PagesOf(const std::string& folder) {
  const ToolOutcome r = zu::testing::RunTool(
      "/usr/bin/python3",
      {"-c",
       "import json,sys\nm=json.load(open(sys.argv[1]))\nfor p in m['pages']: print(p['file'], p['kind'], "
       "p['width'], p['height'], p['xdpi'], p['ydpi'], 'warning' if 'decode_warning' in p or 'error' in p else '-')",
       folder + "/fax.json"});
  std::vector<std::vector<std::string>> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> page;
    for (std::string w; words >> w;) page.push_back(w);
    if (page.size() == 7) pages.push_back(page);
  }
  return pages;
}

void Le16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// One fax page as a TIFF of the given height (Group 3 one-dimensional or Group 4, white is zero).
std::string FaxTiff(const std::string& data, uint32_t width, uint32_t height, bool group4) {
  struct Tag {
    uint16_t id, type;
    uint32_t value;
  };
  const std::vector<Tag> tags = {{256, 4, width}, {257, 4, height}, {258, 3, 1}, {259, 3, group4 ? 4u : 3u},
                                 {262, 3, 0},     {266, 3, 1},      {273, 4, 0}, {277, 3, 1},
                                 {278, 4, height}, {279, 4, static_cast<uint32_t>(data.size())},
                                 {static_cast<uint16_t>(group4 ? 293 : 292), 4, 0}};
  const uint32_t dataAt = 8 + 2 + 12 * static_cast<uint32_t>(tags.size()) + 4;
  std::string b = "II";
  Le16(b, 42);
  Le32(b, 8);
  Le16(b, static_cast<uint32_t>(tags.size()));
  for (const Tag& t : tags) {
    Le16(b, t.id);
    Le16(b, t.type);
    Le32(b, 1);
    const uint32_t v = t.id == 273 ? dataAt : t.value;
    if (t.type == 3) {
      Le16(b, v);
      Le16(b, 0);
    } else {
      Le32(b, v);
    }
  }
  Le32(b, 0);
  return b + data;
}

// What libtiff says, other than naming the format it writes, when it decodes the page at that height.
std::string LibtiffComplaints(const std::string& dir, const std::string& data, uint32_t width, uint32_t height,
                              bool group4) {
  const std::string path = dir + "/page-" + std::to_string(height) + ".tif";
  std::ofstream(path, std::ios::binary) << FaxTiff(data, width, height, group4);
  const ToolOutcome r =
      zu::testing::RunTool("/bin/sh", {"-c", "tifftopnm \"$1\" >/dev/null", "tifftopnm", path});
  std::string complaints;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && !Has(line, "writing P")) complaints += line + "\n";
  if (r.exit != 0) complaints += "exit " + std::to_string(r.exit) + "\n";
  return complaints;
}

struct Case {
  DeviceLine line;
  int resolution;  // the send dialog's choice, 0 to 3
  int color;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return std::string(c.line == DeviceLine::kInkjet ? "Inkjet" : "Laser") + "_Resolution" +
         std::to_string(c.resolution) + (c.color ? "_Colour" : "_Mono");
}

class DeclaredSize : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { zu::testing::EndProcessesOfRoot(); }
  CEmulatedQueue m_queue;
};

// The letter's first page to one recipient with the case's choices; the fax the device kept.
std::string PrintLetter(CEmulatedQueue& queue, const std::vector<std::string>& extra, const std::string& page) {
  std::vector<std::string> args = {"-d", queue.Queue(), "--to", "5551234", "--document", "letter.doc"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(page);
  const ToolOutcome print = zu::testing::RunTool(ZU_PRINT, args);
  EXPECT_EQ(print.exit, 0) << print.out << print.err;
  EXPECT_TRUE(Has(print.out, "recipient 1 5551234: sent")) << print.out;
  return print.out;
}

TEST_P(DeclaredSize, EveryPageDeclaresTheSizeItCodesAndIsALettersLength) {
  const Case& c = GetParam();
  m_queue.Start(c.line, "Fax");
  if (HasFatalFailure()) return;
  PrintLetter(m_queue, {"--resolution", std::to_string(c.resolution), "--color", std::to_string(c.color)},
              Sample(1));
  const std::string folder = m_queue.WaitForFax(1);
  ASSERT_FALSE(folder.empty()) << "no fax arrived";
  const auto pages = PagesOf(folder);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string>& p = pages[0];
  const std::string data = zu::testing::ReadWholeFile(folder + "/" + p[0]);
  const uint32_t width = std::stoul(p[2]), height = std::stoul(p[3]);
  EXPECT_EQ(p[6], "-") << "the device decoded the page with a warning: " << zu::testing::ReadWholeFile(folder + "/fax.json");
  if (c.color) {
    EXPECT_EQ(p[1], "jpeg");
    const std::string jpeg = folder + "/" + p[0];
    const ToolOutcome djpeg =
        zu::testing::RunTool("/bin/sh", {"-c", "djpeg -pnm \"$1\" | head -c 20", "djpeg", jpeg});
    std::istringstream in(djpeg.out);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    EXPECT_EQ(std::make_pair(static_cast<uint32_t>(w), static_cast<uint32_t>(h)), std::make_pair(width, height))
        << "djpeg decodes another size than the page declares";
    EXPECT_EQ(djpeg.err, "");
  } else {
    EXPECT_EQ(p[1], c.line == DeviceLine::kInkjet ? "g3" : "g4");
    const bool group4 = p[1] == "g4";
    const std::string dir = zu::testing::MakeTempDir("decode");
    EXPECT_EQ(LibtiffComplaints(dir, data, width, height, group4), "") << "the page holds fewer rows than declared";
    EXPECT_NE(LibtiffComplaints(dir, data, width, height + 1, group4), "") << "the page holds more rows than declared";
  }
  // A letter is 11 in long; the header line adds a little on the inkjet line.
  const double inches = height / std::stod(p[5]);
  EXPECT_GE(inches, 10.95) << width << " x " << height << " at " << p[4] << " x " << p[5] << " dpi";
  EXPECT_LE(inches, 11.25) << width << " x " << height << " at " << p[4] << " x " << p[5] << " dpi";
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (DeviceLine line : {DeviceLine::kInkjet, DeviceLine::kLaser})
    for (int color : {0, 1})
      for (int resolution = 0; resolution <= 3; ++resolution) cases.push_back({line, resolution, color});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryResolutionPipeAndLine, DeclaredSize, ::testing::ValuesIn(Cases()), CaseName);

// A SOAP fax that the device's activity log ends with noAnswer is not sent: zu-print says so and exits 1, and
// the status window's last word on it is that.
TEST(SoapOutcome, AFaxTheDeviceLogsAsUnansweredIsNotSent) {
  const std::string script = zu::testing::MakeTempDir("script") + "/device.json";
  std::ofstream(script) << R"({"rules": [{"method": "SOAP", "uri": "EndJob", "result_code": "noAnswer"}]})";
  CEmulatedQueue queue;
  queue.Start(DeviceLine::kLaser, "Fax", script);
  if (HasFatalFailure()) return;
  const ToolOutcome print = zu::testing::RunTool(
      ZU_PRINT, {"-d", "Fax", "--to", "5551234", "--document", "letter.doc", Sample(1)});
  EXPECT_EQ(print.exit, 1) << print.out << print.err;
  EXPECT_TRUE(Has(print.out, "recipient 1 5551234: no answer")) << print.out;
  EXPECT_TRUE(Has(print.err, "zu-print: 5551234 not sent: no answer\n")) << print.err;
  // The window's log (no script: beside where its script would be) once it has shown the outcome.
  const std::string log = zu::testing::Root() + "/ui/DovecastStatusUI.log";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && !Has(zu::testing::ReadWholeFile(log), "status=\"No answer\""))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string shown = zu::testing::ReadWholeFile(log);
  const size_t last = shown.rfind("number=\"5551234\"");
  ASSERT_NE(last, std::string::npos) << shown;
  EXPECT_TRUE(Has(shown.substr(last), "status=\"No answer\"")) << shown;
  zu::testing::EndProcessesOfRoot();
}

// The sample letter's page at 300 dpi: each pixel made 1.5 pixels, as a one-bit BMP that gives its resolution.
std::string LetterAt300Dpi(const Pnm& letter) {
  const int w = letter.width * 3 / 2, h = letter.height * 3 / 2;
  const uint32_t stride = ((static_cast<uint32_t>(w) + 31) / 32) * 4;
  std::string b = "BM";
  Le32(b, 62 + stride * h);
  Le32(b, 0);
  Le32(b, 62);
  Le32(b, 40);
  Le32(b, static_cast<uint32_t>(w));
  Le32(b, static_cast<uint32_t>(h));
  Le16(b, 1);
  Le16(b, 1);
  Le32(b, 0);
  Le32(b, stride * h);
  Le32(b, 11811);  // 300 dpi
  Le32(b, 11811);
  Le32(b, 2);
  Le32(b, 0);
  Le32(b, 0x000000);
  Le32(b, 0xFFFFFF);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x)
      if (!letter.Black(x * 2 / 3, y * 2 / 3)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    b += row;
  }
  return b;
}

class TrueSize : public ::testing::TestWithParam<DeviceLine> {
 protected:
  void TearDown() override { zu::testing::EndProcessesOfRoot(); }
  CEmulatedQueue m_queue;
};

TEST_P(TrueSize, ALetterAt200And300DpiArrivesAtItsOwnSize) {
  m_queue.Start(GetParam(), "Fax");
  if (HasFatalFailure()) return;
  Pnm letter;
  ASSERT_TRUE(ReadPnm(zu::testing::ReadWholeFile(Sample(1)), letter));
  const Box source = InkBox(letter, 200, 200, 0);
  const std::string bmp = zu::testing::MakeTempDir("letter") + "/letter-300dpi.bmp";
  std::ofstream(bmp, std::ios::binary) << LetterAt300Dpi(letter);

  PrintLetter(m_queue, {"--resolution", "1"}, Sample(1));
  ASSERT_FALSE(m_queue.WaitForFax(1).empty());
  PrintLetter(m_queue, {"--resolution", "1"}, bmp);
  ASSERT_FALSE(m_queue.WaitForFax(2).empty());

  std::vector<Box> received;
  for (int n : {1, 2}) {
    const std::string folder = m_queue.WaitForFax(n);
    const auto pages = PagesOf(folder);
    ASSERT_EQ(pages.size(), 1u);
    const ToolOutcome png = zu::testing::RunTool("/usr/bin/pngtopnm", {folder + "/page-01.png"});
    Pnm page;
    ASSERT_TRUE(ReadPnm(png.out, page)) << png.err;
    // Below the header line, which the inkjet line adds at the top.
    received.push_back(InkBox(page, std::stod(pages[0][4]), std::stod(pages[0][5]), source.top / 2));
  }
  const Box& a = received[0];
  const Box& b = received[1];
  SCOPED_TRACE(::testing::Message() << "source " << source.left << " " << source.top << " " << source.right << " "
                                    << source.bottom << "; 200 dpi " << a.left << " " << a.top << " " << a.right
                                    << " " << a.bottom << "; 300 dpi " << b.left << " " << b.top << " " << b.right
                                    << " " << b.bottom);
  // Within 1 % of the page: the same geometry at both resolutions.
  EXPECT_NEAR(a.left, b.left, 0.085);
  EXPECT_NEAR(a.right, b.right, 0.085);
  EXPECT_NEAR(a.top, b.top, 0.11);
  EXPECT_NEAR(a.bottom, b.bottom, 0.11);
  // And the letter's own: its ink as wide and as tall as on paper (the page's edges may move a little).
  EXPECT_NEAR(a.right - a.left, source.right - source.left, 0.085);
  EXPECT_NEAR(a.bottom - a.top, source.bottom - source.top, 0.11);
}

INSTANTIATE_TEST_SUITE_P(BothLines, TrueSize, ::testing::Values(DeviceLine::kInkjet, DeviceLine::kLaser),
                         [](const ::testing::TestParamInfo<DeviceLine>& info) {
                           return info.param == DeviceLine::kInkjet ? "Inkjet" : "Laser";
                         });

}  // namespace
