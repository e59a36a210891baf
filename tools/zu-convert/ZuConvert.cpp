// zu-convert: converts the pages of a job folder into the files the device receives, as the job controller does
// when a print job to the fax queue ends.
//   zu-convert [options] FOLDER
// The document pages are the folder's CL2PG???.bmp files in name order; cover and scanned pages follow them,
// copied into the folder first (CVnnn.bmp, SCnnn.bmp): the conversion deletes the files it converts, and the
// files a user names are not the tool's to delete.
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
#include "tools/common/ErrorText.h"
#include "tools/common/InputFile.h"

namespace {

using namespace ZuFax;

// Builds one page record per bitmap, hands them all to a CFaxImagePipe and prints what became of
// them. ParseArguments fills Options; CopyIntoFolder then puts the cover and scan files into the
// job folder, and Record turns each path into a CCorvoAiOPageInfo. The store owns the converter
// that does the work, while main keeps a plain pointer to it to ask how far a failed run got. The
// order matters: copies and input checks come before the first record, and the records before the
// page numbering and the conversion.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The text is itself the printf format, so a percent sign added to it must be doubled. It goes to
// stdout, while Usage writes its one line to stderr.
void PrintHelp() {
  std::printf(
      "usage: zu-convert [options] FOLDER\n"
      "  converts the folder's pages CL2PG???.bmp (24-bit, top row first) to the device's page files\n"
      "options:\n"
      "  --pipe TYPE        bw | gray | color | laser-bw | laser-gray, or the pipe type itself (.QdBWFax ...)\n"
      "                     (default bw)\n"
      "  --resolution R     standard (1), fine (2), superfine (3) or 300 (4, 300 dpi) (default fine)\n"
      "  --media M          letter | a4 | legal (default letter)\n"
      "  --contrast N       device contrast 0 to 100 (default 50)\n"
      "  --printer NAME     the fax queue whose settings decide (default \"Corvo Fax\")\n"
      "  --header NAME      the sender's header name    --number FAX   the sender's fax number\n"
      "  --cover FILE       a cover page (24-bit BMP), repeatable; --scan FILE a scanned page, repeatable\n"
      "                     (copied into FOLDER as CVnnn.bmp / SCnnn.bmp first; FILE itself is left as it is)\n"
      "  --landscape        the document pages are landscape (rotated first)\n"
      "  --keep             keep every stage file, whatever the queue says\n"
      "  --help             this text\n"
      "What is deleted: as the job controller does in its job folder, each converted page's source in FOLDER\n"
      "(CL2PGnnn.bmp and the cover and scan copies) and its intermediate stage files, unless --keep is given or\n"
      "the queue keeps job files. A page that fails keeps its source; pages after it are not converted.\n"
      "Each converted page is printed as: page NUMBER: FILE WIDTH x HEIGHT\n"
      "the page that failed as: page NUMBER: FILE failed; the pages after it: page NUMBER: FILE not converted\n");
}

struct PipeName {
  const char* word;
  const char16_t* pipe;
};
constexpr PipeName kPipes[] = {{"bw", kPipeQdBW},         {"gray", kPipeQdGray},       {"color", kPipeQdColor},
                               {"laser-bw", kPipeLaserBW}, {"laser-gray", kPipeLaserGray}};

// Takes the short word or the pipe type's own name, compared exactly and with case. The result
// points at a constant of the table, so Options can hold it without owning it; nullptr means no
// match.
const char16_t* FindPipe(const std::string& text) {
  for (const PipeName& p : kPipes)
    if (text == p.word || text == zu::ToUtf8(p.pipe)) return p.pipe;
  return nullptr;
}

// Stores the value only when the whole text is a decimal number within lo..hi; otherwise *pValue
// keeps what it had, so a default survives. Since the result becomes a DWORD, lo must not be
// negative.
bool ParseNumber(const char* text, long lo, long hi, DWORD* pValue) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // end == text catches text without digits, *end catches a tail as in "50x". A number too long
  // for a long comes back from strtol as the type's limit and falls to the range test.
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *pValue = static_cast<DWORD>(v);
  return true;
}

// The initial values are the defaults the help text names; the two must be changed together.
// covers and scans keep command-line order, which becomes the order of their copies' numbers.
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
    // Steps i onto the value, so it may be called once per option and only after hasValue has been
    // found true.
    auto value = [&]() { return argv[++i]; };
    if (arg == "--help") {
      PrintHelp();
      // Ends the run at once, so no folder is needed. Arguments are read left to right: an error
      // before --help is reported first, and in "--pipe --help" the second word is taken as the
      // pipe type.
      std::exit(0);
    } else if (arg == "--landscape") {
      o.landscape = true;
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg.rfind("--", 0) == 0 && !hasValue) {
      // Must stand before the options that take a value: with nothing after the option, value()
      // would return argv[argc], a null pointer, and building a string from it is undefined.
      return Usage("option " + arg + " needs a value");
    } else if (arg == "--pipe") {
      const std::string text = value();
      if ((o.pipe = FindPipe(text)) == nullptr) return Usage("unknown pipe type '" + text + "'");
    } else if (arg == "--resolution") {
      static const char* const kWords[] = {"standard", "fine", "superfine", "300"};
      const std::string text = value();
      // Words come first, their position giving the number: "superfine" is at index 2 and becomes
      // 3. "300" has to be matched here as a word, at index 3 for 4, because ParseNumber would
      // refuse it as above 4.
      const auto word = std::find(std::begin(kWords), std::end(kWords), text);
      if (word != std::end(kWords))
        o.resolution = static_cast<DWORD>(word - std::begin(kWords) + 1);
      else if (!ParseNumber(text.c_str(), 1, 4, &o.resolution))
        return Usage("--resolution " + text + ": not one of standard, fine, superfine, 300 or 1..4");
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
  // The whole name must match, so stage files left by a kept run, such as CL2PG001_stage1.bmp, are
  // not taken for pages.
  static const std::regex kPageName("CL2PG[0-9][0-9][0-9]\\.bmp");
  std::vector<std::string> pages;
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), kPageName))
      pages.push_back(entry.path().string());
  // A directory is listed in no set order. The three digits have a fixed width, so sorting as text
  // is also sorting by number.
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The record as the job controller leaves it before the conversion.
CCorvoAiOPageInfo Record(const Options& o, const std::string& path, DWORD kind) {
  CCorvoAiOPageInfo page;
  // Held as a string so that the comparisons below compare text, not addresses.
  const std::u16string pipe = o.pipe;
  page.m_strPipeType = pipe;
  page.m_strStage2Ext = pipe == kPipeQdColor ? u".jpg" : u".pcx";
  // Colour stays .jpg in both stages. The laser pipes go from .pcx to .pbm, and the remaining
  // ones, bw and gray, from .pcx to .mh.
  page.m_strStage3Ext = pipe == kPipeQdColor ? u".jpg" : IsLaserPipe(pipe) ? u".pbm" : u".mh";
  page.m_nJpegQuality = 5170;
  page.m_nResolution = o.resolution;
  page.m_nMediaSize = o.media;
  page.m_nContrast = o.contrast;
  page.m_nPageKind = kind;
  // --landscape applies to document pages alone; covers and scans get 0 whatever the option says.
  page.m_bLandscape = kind == kDocumentPage && o.landscape ? 1 : 0;
  // Made absolute before the mapping, so a folder given relative to the working directory still
  // gives a full path. PrintPages maps the name back for its output.
  page.m_strFileName = zu::ToWindowsPath(std::filesystem::absolute(path).string());
  return page;
}

// Copies each file into the folder under the first free name PREFIXnnn.bmp; the copies' paths, or false with a
// message (the copies made so far are removed again).
bool CopyIntoFolder(const std::vector<std::string>& files, const std::string& folder, const char* prefix,
                    std::vector<std::string>& copies) {
  // Runs on across the files of one call and never steps back: with CV001.bmp taken, the first
  // copy is CV002.bmp and the search for the next starts at 3. Covers and scans count separately,
  // each in its own call.
  int next = 1;
  for (const std::string& file : files) {
    std::error_code ec;
    // Checked before a name is chosen, so a refused file leaves nothing in the folder. Copies made
    // earlier in the call are in `copies`, and main removes them when this returns false.
    const std::string problem = zu::tools::CheckInputFileText(file);
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-convert: --%s %s\n", prefix[0] == 'C' ? "cover" : "scan", problem.c_str());
      return false;
    }
    std::string copy;
    // exists returns false on an error too, which ends the loop and leaves copy_file to report the
    // trouble. %03d is a minimum width: after 999 the name grows to four digits.
    do {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d.bmp", prefix, next++);
      copy = (std::filesystem::path(folder) / name).string();
    } while (std::filesystem::exists(copy, ec));
    if (!std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, ec)) {
      std::fprintf(stderr, "zu-convert: cannot copy %s into %s: %s\n", file.c_str(), folder.c_str(),
                   ec.message().c_str());
      // A failed copy is not yet in `copies`, so a partial file has to go here. The message is
      // printed first because remove reuses ec.
      std::filesystem::remove(copy, ec);
      return false;
    }
    copies.push_back(copy);
  }
  return true;
}

// Errors are ignored: it runs on paths that have already reported a failure.
void RemoveAll(const std::vector<std::string>& paths) {
  std::error_code ec;
  for (const std::string& path : paths) std::filesystem::remove(path, ec);
}

// One line per page: its file and size when it went through every stage, else no size.
void PrintPages(const CFaxImagePipe& store, DWORD nConverted) {
  // Position in the store's list, not the page number. With one page converted out of a document,
  // a cover and a scan, position 0 prints its size, position 1 "failed" and position 2 "not
  // converted", although the cover is page 1.
  DWORD n = 0;
  for (DWORD id : store.GetListOfPageIDs()) {
    CCorvoAiOPageInfo page;
    if (FAILED(store.GetFaxPage(id, page))) continue;
    const std::string file = zu::ToLinuxPath(page.m_strFileName);
    const unsigned number = static_cast<unsigned>(page.m_nPageNumber);
    if (n < nConverted) {
      std::printf("page %u: %s %u x %u\n", number, file.c_str(), static_cast<unsigned>(page.m_nWidth),
                  static_cast<unsigned>(page.m_nHeight));
    } else {
      std::printf("page %u: %s %s\n", number, file.c_str(), n == nConverted ? "failed" : "not converted");
    }
    ++n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int rc = ParseArguments(argc, argv, o); rc != 0) return rc;
  if (!std::filesystem::is_directory(o.folder)) return Usage("no folder " + o.folder);

  std::vector<std::string> covers, scans;
  // If the covers fail, the scans are not tried. Both lists are cleared all the same; one that was
  // never filled is simply empty.
  if (!CopyIntoFolder(o.covers, o.folder, "CV", covers) || !CopyIntoFolder(o.scans, o.folder, "SC", scans)) {
    RemoveAll(covers);
    RemoveAll(scans);
    return kExitFailure;
  }

  auto pConverter = std::make_unique<CFaxPageConverter>();
  pConverter->KeepStageFiles(o.keep);
  // Taken before the move below empties pConverter. It stays valid as long as the store, which
  // then owns the object.
  CFaxPageConverter* pConversion = pConverter.get();
  CFaxImagePipe store(std::move(pConverter));
  const std::vector<std::string> documentPages = DocumentPages(o.folder);
  // A pass of its own before the first record: one unusable page stops the run while every source
  // is still in place. The cover and scan copies exist by now, so this failure has to remove them.
  for (const std::string& path : documentPages) {
    // An empty page would fail deep in the conversion with a bare code.
    const std::string problem = zu::tools::CheckInputFileText(path);
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-convert: page %s\n", problem.c_str());
      RemoveAll(covers);
      RemoveAll(scans);
      return kExitFailure;
    }
  }
  // Documents, then covers, then scans: this is the order of conversion and of the printed lines.
  // It is not the numbering, which SetProperPageNumbers settles once all the pages are in.
  for (const std::string& path : documentPages) {
    CCorvoAiOPageInfo page = Record(o, path, kDocumentPage);
    store.AddFaxPage(page);
  }
  for (const std::string& path : covers) {
    CCorvoAiOPageInfo page = Record(o, path, kCoverPage);
    store.AddFaxPage(page);
  }
  for (const std::string& path : scans) {
    CCorvoAiOPageInfo page = Record(o, path, kScannedPage);
    store.AddFaxPage(page);
  }
  if (store.GetListOfPageIDs().empty()) {
    std::fprintf(stderr, "zu-convert: no pages in %s\n", o.folder.c_str());
    return kExitFailure;
  }
  store.SetProperPageNumbers();

  const HRESULT hr = store.ConvertSourceFaxPages(o.printer, o.header, o.number);
  // On success the count is the whole list, so each line shows a size. After a failure the
  // converter's own count tells where it stopped, and the finished pages are still listed.
  PrintPages(store, SUCCEEDED(hr) ? static_cast<DWORD>(store.GetListOfPageIDs().size())
                                  : pConversion->PagesConverted());
  // Unlike the failures above, this one leaves the copies in the folder: a page that failed or was
  // not reached keeps its source.
  if (FAILED(hr)) {
    std::fprintf(stderr, "zu-convert: conversion failed: %s\n", zu::tools::HresultText(hr).c_str());
    return kExitFailure;
  }
  return 0;
}
