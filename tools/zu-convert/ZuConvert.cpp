// zu-convert: converts the pages of a job folder into the files the device receives, as the job controller does
// when a print job to the fax queue ends.
//   zu-convert [options] FOLDER
// The document pages are the folder's CL2PG???.bmp files in name order; cover and scanned pages follow them.
// The queue's settings decide as for a real job: its "KeepJobFiles" (device parameter, else printer data) and
// whether it drives the SOAP laser line ("DeviceType" "Tonerra" outside the "Beamstead" group).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FaxPageConverter.h"
#include "printpath/faxmanager/PageStages.h"

namespace {

using namespace ZuFax;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  std::printf(
      "usage: zu-convert [options] FOLDER\n"
      "  converts the folder's pages CL2PG???.bmp (24-bit, top row first) to the device's page files\n"
      "options:\n"
      "  --pipe TYPE        bw | gray | color | laser-bw | laser-gray, or the pipe type itself (.QdBWFax ...)\n"
      "                     (default bw)\n"
      "  --resolution N     1 standard, 2 fine, 3 or 4 300 dpi (default 2)\n"
      "  --media M          letter | a4 | legal (default letter)\n"
      "  --contrast N       device contrast 0 to 100 (default 50)\n"
      "  --printer NAME     the fax queue whose settings decide (default \"Corvo Fax\")\n"
      "  --header NAME      the sender's header name    --number FAX   the sender's fax number\n"
      "  --cover FILE       a cover page (24-bit BMP), repeatable; --scan FILE a scanned page, repeatable\n"
      "  --landscape        the document pages are landscape (rotated first)\n"
      "  --keep             keep every stage file, whatever the queue says\n"
      "  --help             this text\n"
      "Each page's file is printed as: page NUMBER: FILE WIDTH x HEIGHT\n");
}

struct PipeName {
  const char* word;
  const char16_t* pipe;
};
constexpr PipeName kPipes[] = {{"bw", kPipeQdBW},         {"gray", kPipeQdGray},       {"color", kPipeQdColor},
                               {"laser-bw", kPipeLaserBW}, {"laser-gray", kPipeLaserGray}};

const char16_t* FindPipe(const std::string& text) {
  for (const PipeName& p : kPipes)
    if (text == p.word || text == zu::ToUtf8(p.pipe)) return p.pipe;
  return nullptr;
}

bool ParseNumber(const char* text, long lo, long hi, DWORD* pValue) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *pValue = static_cast<DWORD>(v);
  return true;
}

struct Options {
  const char16_t* pipe = kPipeQdBW;
  DWORD resolution = 2;
  DWORD media = kMediaLetter;
  DWORD contrast = 50;
  std::u16string printer = u"Corvo Fax";
  std::u16string header, number;
  std::vector<std::string> covers, scans;
  bool landscape = false, keep = false;
  std::string folder;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "zu-convert: %s (see --help)\n", message.c_str());
  return kExitUsage;
}

// 0, or the exit code of a usage error.
int ParseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto value = [&]() { return argv[++i]; };
    if (arg == "--help") {
      PrintHelp();
      std::exit(0);
    } else if (arg == "--landscape") {
      o.landscape = true;
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg.rfind("--", 0) == 0 && !hasValue) {
      return Usage("option " + arg + " needs a value");
    } else if (arg == "--pipe") {
      const std::string text = value();
      if ((o.pipe = FindPipe(text)) == nullptr) return Usage("unknown pipe type '" + text + "'");
    } else if (arg == "--resolution") {
      if (!ParseNumber(value(), 1, 4, &o.resolution)) return Usage("resolution must be 1 to 4");
    } else if (arg == "--media") {
      const std::string text = value();
      if (text == "letter") o.media = kMediaLetter;
      else if (text == "a4") o.media = kMediaA4;
      else if (text == "legal") o.media = kMediaLegal;
      else return Usage("unknown media '" + text + "'");
    } else if (arg == "--contrast") {
      if (!ParseNumber(value(), 0, 100, &o.contrast)) return Usage("contrast must be 0 to 100");
    } else if (arg == "--printer") {
      o.printer = zu::ToUtf16(value());
    } else if (arg == "--header") {
      o.header = zu::ToUtf16(value());
    } else if (arg == "--number") {
      o.number = zu::ToUtf16(value());
    } else if (arg == "--cover") {
      o.covers.push_back(value());
    } else if (arg == "--scan") {
      o.scans.push_back(value());
    } else if (arg.rfind("--", 0) == 0) {
      return Usage("unknown option " + arg);
    } else if (o.folder.empty()) {
      o.folder = arg;
    } else {
      return Usage("one folder only");
    }
  }
  if (o.folder.empty()) return Usage("no folder");
  return 0;
}

// The folder's document pages in name order.
std::vector<std::string> DocumentPages(const std::string& folder) {
  static const std::regex kPageName("CL2PG[0-9][0-9][0-9]\\.bmp");
  std::vector<std::string> pages;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), kPageName))
      pages.push_back(entry.path().string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The record as the job controller leaves it before the conversion.
CCorvoAiOPageInfo Record(const Options& o, const std::string& path, DWORD kind) {
  CCorvoAiOPageInfo page;
  const std::u16string pipe = o.pipe;
  page.m_strPipeType = pipe;
  page.m_strStage2Ext = pipe == kPipeQdColor ? u".jpg" : u".pcx";
  page.m_strStage3Ext = pipe == kPipeQdColor ? u".jpg" : IsLaserPipe(pipe) ? u".pbm" : u".mh";
  page.m_nJpegQuality = 5170;
  page.m_nResolution = o.resolution;
  page.m_nMediaSize = o.media;
  page.m_nContrast = o.contrast;
  page.m_nPageKind = kind;
  page.m_bLandscape = kind == kDocumentPage && o.landscape ? 1 : 0;
  page.m_strFileName = zu::ToWindowsPath(std::filesystem::absolute(path).string());
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = ParseArguments(argc, argv, o); rc != 0) return rc;
  if (!std::filesystem::is_directory(o.folder)) return Usage("no folder " + o.folder);

  auto pConverter = std::make_unique<CFaxPageConverter>();
  pConverter->KeepStageFiles(o.keep);
  CFaxImagePipe store(std::move(pConverter));
  for (const std::string& path : DocumentPages(o.folder)) {
    CCorvoAiOPageInfo page = Record(o, path, kDocumentPage);
    store.AddFaxPage(page);
  }
  for (const std::string& path : o.covers) {
    CCorvoAiOPageInfo page = Record(o, path, kCoverPage);
    store.AddFaxPage(page);
  }
  for (const std::string& path : o.scans) {
    CCorvoAiOPageInfo page = Record(o, path, kScannedPage);
    store.AddFaxPage(page);
  }
  if (store.GetListOfPageIDs().empty()) {
    std::fprintf(stderr, "zu-convert: no pages in %s\n", o.folder.c_str());
    return kExitFailure;
  }
  store.SetProperPageNumbers();

  const HRESULT hr = store.ConvertSourceFaxPages(o.printer, o.header, o.number);
  for (DWORD id : store.GetListOfPageIDs()) {
    CCorvoAiOPageInfo page;
    if (FAILED(store.GetFaxPage(id, page))) continue;
    std::printf("page %u: %s %u x %u\n", static_cast<unsigned>(page.m_nPageNumber),
                zu::ToLinuxPath(page.m_strFileName).c_str(), static_cast<unsigned>(page.m_nWidth),
                static_cast<unsigned>(page.m_nHeight));
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "zu-convert: conversion failed: 0x%08X\n", static_cast<unsigned>(hr));
    return kExitFailure;
  }
  return 0;
}
