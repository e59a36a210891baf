/*
 * Gives the scan tests scanners on disk, a stream and a caller that note what is done to them, and
 * reference pictures with a pixel comparison. WriteDevice puts a device under the folder the
 * simulated WIA reads, and LogLines reads back what that layer logged. RecordingCaller hands out a
 * new RecordingStream per page and keeps the pointer, so a test can look at the bytes after the
 * scan. ReferencePage supplies the source of a page, and CompareAe then measures the scanned BMP
 * against it.
 */
#include "senddialog/testing/ScanTestSupport.h"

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

void WriteDevice(const std::string& name, const std::string& json,
                 const std::vector<std::pair<std::string, std::string>>& pages) {
  fs::path dir = fs::path(zu::wia::DevicesDir()) / name;
  fs::create_directories(dir / "pages");
  std::ofstream(dir / "device.json") << json;
  // Overwriting lets a test write the same device twice; pages of an earlier call under other
  // names stay in the folder.
  for (const auto& [page, source] : pages) fs::copy_file(source, dir / "pages" / page, fs::copy_options::overwrite_existing);
}

void ClearWia() { fs::remove_all(fs::path(zu::testing::Root()) / "wia"); }

std::vector<std::string> LogLines(const std::string& containing) {
  std::ifstream in(zu::wia::LogPath());
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    // An empty search text is found at position 0 of any line, so the default argument returns the
    // whole log.
    if (line.find(containing) != std::string::npos) out.push_back(line);
  }
  return out;
}

// TRUE ties the memory block to the stream: the Release in the destructor frees both.
RecordingStream::RecordingStream() { CreateStreamOnHGlobal(nullptr, TRUE, &inner_); }
RecordingStream::~RecordingStream() {
  if (inner_) inner_->Release();
}

HRESULT RecordingStream::QueryInterface(REFIID riid, void** ppv) {
  return zu::com::QueryAnswers<zu::com::Answer<IStream, IID_IStream, IID_ISequentialStream>>(this, riid, ppv);
}

HRESULT RecordingStream::SetSize(ULARGE_INTEGER size) {
  // Post-increment: only the first call sees 0 and records its size.
  if (setSizeCalls++ == 0) firstSize = size.QuadPart;
  return inner_->SetSize(size);
}

std::string RecordingStream::Bytes() {
  // STATFLAG_NONAME leaves the name out, so there is no string to free.
  STATSTG st{};
  inner_->Stat(&st, STATFLAG_NONAME);
  std::string out(static_cast<size_t>(st.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  // Reading starts at the beginning wherever the writer stopped, and leaves the position at the
  // end of the data.
  inner_->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  inner_->Read(out.data(), static_cast<ULONG>(out.size()), &read);
  out.resize(read);
  return out;
}

RecordingCaller::~RecordingCaller() {
  // Release of a RecordingStream only counts down, so the streams are deleted here and their
  // pointers end with the caller.
  for (auto* s : streams) delete s;
}

HRESULT RecordingCaller::OnProgress(DWORD percent) { return percent >= cancelAt ? S_FALSE : S_OK; }

HRESULT RecordingCaller::GetNextPageStream(IStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Success with a null stream, for testing a scan that gets nowhere to write.
  if (giveNoStream) return S_OK;
  streams.push_back(new RecordingStream);
  *out = streams.back();
  return S_OK;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  static const std::string dir = zu::testing::MakeTempDir("scan");
  std::string path = (fs::path(dir) / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ReferencePage(const std::string& mode) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  // Held while the page is made, so a second thread waits for the file instead of writing it too.
  std::lock_guard lock(mutex);
  if (made.count(mode)) return made[mode];
  // Letter at 300 dpi. Every pixel differs from its neighbours somewhere, so a lost, doubled or shifted row or
  // column shows in the comparison: ramps across and down, crossed by squares of two sizes.
  constexpr int kWidth = 2550, kHeight = 3300;
  std::string pnm;
  if (mode == "Color") {
    pnm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Runs from 0 at x = 0 to 255 at x = 2549.
        pnm += static_cast<char>(x * 255 / (kWidth - 1));
        pnm += static_cast<char>(y * 255 / (kHeight - 1));
        pnm += static_cast<char>(((x / 64 + y / 64) & 1) ? 220 : 30);
      }
  } else if (mode == "Gray") {
    pnm = "P5\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pnm += static_cast<char>((x / 32 * 37 + y / 32 * 11 + x % 7) & 0xFF);
  } else if (mode == "Lineart") {
    pnm = "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
    // 2557 / 8 = 319 bytes; the last two bits of a row are padding and stay 0.
    const int rowBytes = (kWidth + 7) / 8;
    for (int y = 0; y < kHeight; ++y) {
      std::string row(rowBytes, '\0');
      // The leftmost pixel is the high bit. Each 97th diagonal inverts the square it crosses: at
      // (0, 0) the square gives 0, the diagonal makes it 1.
      for (int x = 0; x < kWidth; ++x)
        if ((((x / 40 + y / 40) & 1) != 0) != ((x + y) % 97 == 0)) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
      pnm += row;
    }
  } else {
    return {};
  }
  return made[mode] = WriteTemp("ref-" + mode + ".pnm", pnm);
}

std::string CompareAe(const std::string& ref, const std::string& pageBmp, int width, int height) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string fitted = ref + "." + size + ".pnm";
  auto c = zu::testing::RunTool("/usr/bin/convert", {ref, "-background", "white", "-crop", size + "+0+0", "+repage",
                                                     "-extent", size, fitted});
  if (c.exit != 0) return "convert failed: " + c.err;
  // compare writes the metric to stderr, hence err before out; its exit code is also nonzero for
  // images that merely differ, so it is not examined.
  auto r = zu::testing::RunTool("/usr/bin/compare", {"-metric", "AE", fitted, pageBmp, "null:"});
  return r.err + r.out;
}

}  // namespace scantest
