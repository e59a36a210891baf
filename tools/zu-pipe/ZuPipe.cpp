// zu-pipe: runs a chain of image-pipeline transforms over a file, as the page conversion does.
//   zu-pipe [options] INPUT OUTPUT STAGE [STAGE...]
// The output is written to a temporary file beside OUTPUT and renamed once the chain has finished.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileStore.h"
#include "printpath/imagepipeline/ChainPump.h"
#include "tools/zu-pipe/PnmInput.h"
#include "tools/zu-pipe/TransformTable.h"
#include "tools/common/InputFile.h"

namespace {

using namespace ZuImagePipeline;

// 1 stands for a failure with the files or the conversion, 2 for arguments that were refused
// before the input was read.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  std::printf(
      "usage: zu-pipe [options] INPUT OUTPUT STAGE [STAGE...]\n"
      "  STAGE is NAME or NAME:OPTION=VALUE[,OPTION=VALUE...], first stage first, e.g.\n"
      "    zu-pipe page.bmp page.mh bmpdecode gray bilevel:method=threshold faxencode:coding=mh\n"
      "options (the record given to a first stage that reads raw rows; decoders take theirs from the file):\n"
      "  --width N --height N --bpp N --components N   (defaults 1728, -1, 1, 1)\n"
      "  --dpi X[xY]      resolution of that record (default 200x200)\n"
      "  --res X[xY]      resolution given to the last stage (default: none)\n"
      "  --pnm            INPUT is a binary PGM or PPM (maxval 255): its header gives that record (8-bit gray,\n"
      "                   or 24-bit red, green, blue) and its rows go in raw, e.g.\n"
      "    zu-pipe --pnm page.ppm page.jpg colorspace:mode=rgb2ycc jpegencode:quality=5170,dpi=200\n"
      "    zu-pipe page.jpg page.bmp jpegdecode colorspace:mode=ycc2rgb bmpencode\n"
      "  --chunk N        read size, 1 to 16384 (default 16384)\n"
      "  --help           this text and the stages\n"
      "stages:\n");
  // The stage list comes from the table itself, so a new entry shows up here without a change to
  // this function.
  for (const zupipe::TransformEntry& e : zupipe::Transforms()) {
    std::printf("  %-11s %s\n", e.name, e.help);
    for (const zupipe::Option& o : e.options) {
      std::string words;
      // Joins the choices into one bracket: gray's mode prints as " (y|rgb|bgr)". An option
      // without choices leaves words empty and gets no bracket.
      for (const zupipe::Choice& c : o.choices) words += (words.empty() ? " (" : "|") + std::string(c.word);
      if (!words.empty()) words += ")";
      if (o.slot == zupipe::kNoSlot) {
        std::printf("      %-10s %s%s\n", o.name, o.help, words.c_str());
      } else {
        std::printf("      %-10s slot %d: %s%s\n", o.name, o.slot, o.help, words.c_str());
      }
    }
  }
}

bool ParseLong(const char* text, LONG* pValue) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // end == text catches a text without digits, and *end a tail such as "12x". The bounds keep the
  // value within a 32-bit LONG; negative numbers pass, as --height takes -1.
  if (end == text || *end != '\0' || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) return false;
  *pValue = static_cast<LONG>(v);
  return true;
}

// NAME[:OPT=VALUE,...] into a configured transform; false with a message.
bool BuildStage(const std::string& spec, bool bLast, TransformChain* pChain, std::string* pError) {
  // Without a colon this is npos, so the whole spec is the name and the stage keeps its defaults.
  const size_t colon = spec.find(':');
  const std::string name = spec.substr(0, colon);
  const zupipe::TransformEntry* entry = zupipe::FindTransform(name);
  if (entry == nullptr) {
    *pError = "unknown stage '" + name + "' (see --help)";
    return false;
  }
  std::unique_ptr<CTransform> stage = entry->create();
  // Defaults go in before the options are read, so that an option given by the user replaces them.
  for (const auto& [slot, value] : entry->defaults) stage->m_aqwParameters[slot] = value;
  std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  // Takes one item off the front per turn. "mode=y," ends cleanly after the first item, while an
  // empty item between two commas has no "=" and is refused.
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    // Splits at the first "=", so a value may hold further "=" signs, for example in a tone
    // table's path. It cannot hold a comma, as the items were split there already.
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      *pError = name + ": option '" + item + "' needs =VALUE";
      return false;
    }
    const std::string key = item.substr(0, eq);
    const zupipe::Option* option = nullptr;
    for (const zupipe::Option& o : entry->options) {
      if (key == o.name) option = &o;
    }
    if (option == nullptr) {
      *pError = name + ": unknown option '" + key + "'";
      return false;
    }
    if (option->kind == zupipe::ValueKind::kResolution) {
      // The last stage's record carries it (the chain's resolution), so no other stage can take one.
      if (!bLast) {
        *pError = name + ": " + key + " is only for the last stage";
        return false;
      }
      // Writes straight into the chain, over the --res values that main put there before it built
      // the stages. So dpi= on the last stage wins over --res.
      if (!zupipe::ParseResolution(item.substr(eq + 1), &pChain->m_lXResolution, &pChain->m_lYResolution)) {
        *pError = name + ": " + key + ": not a resolution X[xY] of 1 to 32767 dpi: " + item.substr(eq + 1);
        return false;
      }
      // Must not fall through to the slot store below: this option's slot is -1, which is no index
      // into the parameters.
      continue;
    }
    ULONGLONG value = 0;
    std::string why;
    if (!zupipe::ParseValue(*option, item.substr(eq + 1), &value, &why)) {
      *pError = name + ": " + key + ": " + why;
      return false;
    }
    // A slot written twice keeps the later value: bilevel:method=diffusion,threshold=100 ends with
    // 100.
    stage->m_aqwParameters[option->slot] = value;
  }
  // Reached only when every option was good; the chain owns the stage from here on.
  pChain->Append(std::move(stage));
  return true;
}

bool ReadAll(const std::string& path, std::vector<BYTE>* pData, std::string* pError) {
  std::string bytes;
  if (!zu::tools::ReadInputFile(path, bytes, *pError)) return false;
  pData->assign(bytes.begin(), bytes.end());
  return true;
}

const char* FailureText(TransformStatus status) {
  // The status is tested as a set of bits, so an input error is reported as such even if other
  // bits are set with it.
  if (status & kStatusInputError) return "the input does not have the form the first stage reads";
  return "a stage refused its input, its parameters or the data";
}

}  // namespace

// Works in a fixed order: arguments, stages, input, conversion, output. The stages are built
// before the input is read, so a mistyped stage costs no file access to INPUT and ends with exit
// code 2. The result is gathered in memory, and OUTPUT is touched only by the last step.
int main(int argc, char** argv) {
  ImageInfo info;
  info.m_lWidth = 1728;
  info.m_lBitsPerPixel = 1;
  info.m_lComponents = 1;
  info.m_lXResolution = info.m_lYResolution = 200 * kOneDpi;
  // The height may stay open for raw rows: 40 bytes at 8 bytes a row then come out as 5 rows.
  info.m_lHeight = kUnknownHeight;
  LONG resX = 0, resY = 0;
  bool pnm = false;
  LONG chunk = static_cast<LONG>(kChunkSize);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last matches none of the branches that test this,
    // and ends in the "unknown option or missing value" branch.
    const bool hasValue = i + 1 < argc;
    bool ok = true;
    if (a == "--help" || a == "-h") {
      PrintHelp();
      return 0;
    } else if (a == "--width" && hasValue) {
      // The ++i steps over the value so that it is not taken as the next argument; a still holds
      // the option's name for the error message.
      ok = ParseLong(argv[++i], &info.m_lWidth);
    } else if (a == "--height" && hasValue) {
      ok = ParseLong(argv[++i], &info.m_lHeight);
    } else if (a == "--bpp" && hasValue) {
      ok = ParseLong(argv[++i], &info.m_lBitsPerPixel);
    } else if (a == "--components" && hasValue) {
      ok = ParseLong(argv[++i], &info.m_lComponents);
    } else if (a == "--dpi" && hasValue) {
      ok = zupipe::ParseResolution(argv[++i], &info.m_lXResolution, &info.m_lYResolution);
    } else if (a == "--res" && hasValue) {
      ok = zupipe::ParseResolution(argv[++i], &resX, &resY);
    } else if (a == "--pnm") {
      pnm = true;
    } else if (a == "--chunk" && hasValue) {
      ok = ParseLong(argv[++i], &chunk) && chunk >= 1 && chunk <= static_cast<LONG>(kChunkSize);
    } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0) {
      // Only words that begin with two dashes come here. A word with a single dash, other than -h,
      // is kept as a path or stage.
      std::fprintf(stderr, "zu-pipe: unknown option or missing value: %s\n", a.c_str());
      return kExitUsage;
    } else {
      args.push_back(a);
    }
    if (!ok) {
      std::fprintf(stderr, "zu-pipe: bad value for %s\n", a.c_str());
      return kExitUsage;
    }
  }
  if (args.size() < 3) {
    std::fprintf(stderr, "zu-pipe: need INPUT OUTPUT and at least one STAGE (see --help)\n");
    return kExitUsage;
  }

  // The --res values must be set before the stages are built, because a dpi option on the last
  // stage overwrites them. Both stay 0 when --res is not given.
  TransformChain chain;
  chain.m_lXResolution = resX;
  chain.m_lYResolution = resY;
  std::string error;
  // args[0] and args[1] are the paths, so stages begin at 2; the second argument tells BuildStage
  // which one is last.
  for (size_t i = 2; i < args.size(); ++i) {
    if (!BuildStage(args[i], i + 1 == args.size(), &chain, &error)) {
      std::fprintf(stderr, "zu-pipe: %s\n", error.c_str());
      return kExitUsage;
    }
  }

  std::vector<BYTE> input, output;
  if (!ReadAll(args[0], &input, &error)) {
    std::fprintf(stderr, "zu-pipe: %s\n", error.c_str());
    return kExitFailure;
  }
  // Points into input, which is neither changed nor freed until the chain has run.
  const BYTE* pbRows = input.data();
  size_t cbRows = input.size();
  if (pnm) {
    zupipe::PnmImage image;
    if (!zupipe::ReadPnmHeader(input, &image, &error)) {
      std::fprintf(stderr, "zu-pipe: %s: %s\n", args[0].c_str(), error.c_str());
      return kExitFailure;
    }
    // The file's header replaces --width, --height, --components and --bpp, wherever they stood on
    // the command line. The resolution still comes from --dpi, since this header has none.
    info.m_lWidth = image.lWidth;
    info.m_lHeight = image.lHeight;
    info.m_lComponents = image.lComponents;
    info.m_lBitsPerPixel = 8 * image.lComponents;
    pbRows = input.data() + image.cbHeader;
    // Counts the rows alone, so bytes that follow them in the file do not reach the chain as extra
    // rows.
    cbRows = image.cbRows;
  }
  chain.SetDefaultInputInfo(info);
  const TransformStatus status = PumpChain(chain, pbRows, cbRows, &output, static_cast<DWORD>(chunk));
  // Only a chain that ran to its end gets past this point. Anything less returns before the write,
  // and a file that already stood at OUTPUT is left as it was.
  if (status != kStatusDone) {
    std::fprintf(stderr, "zu-pipe: conversion failed (status 0x%04X): %s\n", status, FailureText(status));
    return kExitFailure;
  }
  // Put on disk before it stands under its name: a converted page is what the caller keeps.
  const std::string_view bytes(reinterpret_cast<const char*>(output.data()), output.size());
  // The result is an errno value, 0 for success, which is why strerror can explain it.
  if (const int err = zu::store::WriteFileWhole(args[1], bytes, /*sync=*/true)) {
    std::fprintf(stderr, "zu-pipe: cannot write %s: %s\n", args[1].c_str(), std::strerror(err));
    return kExitFailure;
  }
  return 0;
}
