/*
 * Builds scanner fixtures on disk, reads back the log of what was done to them, and supplies the
 * streams and reference images that scan results are checked against. A test clears the old state,
 * writes its devices, runs the scan and then searches the log. The helpers work on files that
 * outlive a single call, so a fixture or log line stays until ClearWia removes it. Pixel checks
 * run external tools, and their failures come back as text or an empty path, not as exceptions.
 */
#include "senddialog/scan/tests/ScanTestSupport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/com/ComObject.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "platform/wia/StandIn.h"

namespace fs = std::filesystem;

namespace scantest {

// Writing a device again replaces its JSON and pages of the same name, but pages with other names
// stay. Call ClearWia first for a fresh set.
void WriteDevice(const std::string& name, const std::string& json,
                 const std::vector<std::pair<std::string, std::string>>& pages) {
  fs::path dir = fs::path(zu::wia::DevicesDir()) / name;
  fs::create_directories(dir / "pages");
  std::ofstream(dir / "device.json") << json;
  for (const auto& [page, source] : pages) fs::copy_file(source, dir / "pages" / page, fs::copy_options::overwrite_existing);
}

// remove_all accepts a missing folder, so this also works before the first fixture exists.
void ClearWia() { fs::remove_all(fs::path(zu::testing::Root()) / "wia"); }

// Reads the log afresh on each call and keeps its order, so the last element is the latest match.
// A missing log gives an empty list. The match is a plain substring.
std::vector<std::string> LogLines(const std::string& containing) {
  std::ifstream in(zu::wia::LogPath());
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (line.find(containing) != std::string::npos) out.push_back(line);
  }
  return out;
}

// TRUE makes the stream free its memory with its last release.
RecordingStream::RecordingStream() { CreateStreamOnHGlobal(nullptr, TRUE, &inner_); }
RecordingStream::~RecordingStream() {
  if (inner_) inner_->Release();
}

HRESULT RecordingStream::QueryInterface(REFIID riid, void** ppv) {
  return zu::com::QueryAnswers<zu::com::Answer<IStream, IID_IStream, IID_ISequentialStream>>(this, riid, ppv);
}

HRESULT RecordingStream::SetSize(ULARGE_INTEGER size) {
  // The first size is kept and later ones are just counted, so a test can tell what was reserved
  // before any resizing.
  if (setSizeCalls++ == 0) firstSize = size.QuadPart;
  return inner_->SetSize(size);
}

std::string RecordingStream::Bytes() {
  STATSTG st{};
  inner_->Stat(&st, STATFLAG_NONAME);
  std::string out(static_cast<size_t>(st.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  // The writer leaves the position at the end of its data, so without this the read would miss
  // what was written. The position is moved for later users as well.
  inner_->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  inner_->Read(out.data(), static_cast<ULONG>(out.size()), &read);
  out.resize(read);
  return out;
}

// The caller owns the streams whatever their reference counts, so pointers to them are dead once
// it is gone.
RecordingCaller::~RecordingCaller() {
  for (auto* s : streams) delete s;
}

// With cancelAt 50, 49 gives S_OK, and 50 and above give S_FALSE. S_FALSE is a success code, so
// SUCCEEDED doesn't notice the cancel.
HRESULT RecordingCaller::OnProgress(DWORD percent) { return percent >= cancelAt ? S_FALSE : S_OK; }

HRESULT RecordingCaller::GetNextPageStream(IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Success with a null stream is a case of its own, which the code under test has to cope with.
  if (giveNoStream) return S_OK;
  streams.push_back(new RecordingStream);
  *out = streams.back();
  return S_OK;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  // One folder serves the whole process, so a second file of the same name replaces the first.
  static const std::string dir = zu::testing::MakeTempDir("scan");
  std::string path = (fs::path(dir) / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

namespace {

// A binary PBM, PGM or PPM whose raster is all there.
bool PnmIsComplete(const std::string& pnm) {
  if (pnm.size() < 3 || pnm[0] != 'P' || pnm[1] < '4' || pnm[1] > '6') return false;
  const int kind = pnm[1] - '0';
  // P4 has no maximum value in its header, just width and height.
  const int fields = kind == 4 ? 2 : 3;
  size_t pos = 2;
  long values[3] = {0, 0, 0};
  for (int i = 0; i < fields; ++i) {
    while (pos < pnm.size() && (std::isspace(static_cast<unsigned char>(pnm[pos])) || pnm[pos] == '#')) {
      if (pnm[pos] == '#') {
        while (pos < pnm.size() && pnm[pos] != '\n') ++pos;
      } else {
        ++pos;
      }
    }
    size_t start = pos;
    while (pos < pnm.size() && std::isdigit(static_cast<unsigned char>(pnm[pos]))) ++pos;
    if (pos == start) return false;
    values[i] = std::stol(pnm.substr(start, pos - start));
  }
  ++pos;  // the one white-space character before the raster
  const long width = values[0], height = values[1];
  // P4 packs eight pixels to a byte, so 2550 pixels take 319 bytes. P6 takes 7650, or twice that
  // when the maximum is above 255.
  const long row = kind == 4 ? (width + 7) / 8 : width * (kind == 6 ? 3 : 1) * (values[2] > 255 ? 2 : 1);
  return width > 0 && height > 0 && pnm.size() >= pos + static_cast<size_t>(row * height);
}

}  // namespace

std::string SaneReference(const std::string& mode) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  // Held during the scan, so two callers can't produce the same reference at once.
  std::lock_guard lock(mutex);
  if (made.count(mode)) return made[mode];
  static const std::string config = [] {
    std::string dir = zu::testing::MakeTempDir("sane");
    std::ofstream(fs::path(dir) / "dll.conf") << "test\n";
    std::ofstream(fs::path(dir) / "test.conf") << "geometry_max 500\n";
    return dir;
  }();
  setenv("SANE_CONFIG_DIR", config.c_str(), 1);
  // The test backend has no line-art mode: black and white is grey at one bit.
  std::vector<std::string> args = {"-d", "test:0", "--mode", mode == "Lineart" ? "Gray" : mode};
  if (mode == "Lineart") args.insert(args.end(), {"--depth", "1"});
  // 215.9 by 279.4 mm is 8.5 by 11 in, or 2550 by 3300 pixels at 300 dpi, and lies within the
  // geometry_max of 500.
  args.insert(args.end(), {"--resolution", "300", "-x", "215.9", "-y", "279.4", "--test-picture", "Color pattern",
                           "--format=pnm"});
  // scanimage at times deadlocks in the SANE loader's exit after writing the whole image: it runs under a
  // time limit, and a complete image counts whatever its exit.
  args.insert(args.begin(), {"-s", "KILL", "30", "/usr/bin/scanimage"});
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto r = zu::testing::RunTool("/usr/bin/timeout", args);
    if (PnmIsComplete(r.out)) return made[mode] = WriteTemp("ref-" + mode + ".pnm", r.out);
  }
  // A failure isn't cached, so the next call tries again.
  return {};
}

std::string CompareAe(const std::string& ref, const std::string& pageBmp, int width, int height) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string fitted = ref + "." + size + ".pnm";
  // The reference is cut at the top left or padded with white to the page's size. +repage drops
  // the offset left by the crop before the extent is applied.
  auto c = zu::testing::RunTool("/usr/bin/convert", {ref, "-background", "white", "-crop", size + "+0+0", "+repage",
                                                     "-extent", size, fitted});
  if (c.exit != 0) return "convert failed: " + c.err;
  auto r = zu::testing::RunTool("/usr/bin/compare", {"-metric", "AE", fitted, pageBmp, "null:"});
  // compare prints the count to standard error and exits with non-zero when images differ, so its
  // exit code isn't treated as a failure.
  return r.err + r.out;
}

}  // namespace scantest
