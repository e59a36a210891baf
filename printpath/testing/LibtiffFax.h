#pragma once
// libtiff as the independent peer for fax streams. A stream is wrapped as the single strip of an in-memory TIFF
// (fill order most significant bit first, Group 3 with the 2-D option for MR, Group 4 for MMR) and decoded by
// libtiff; every libtiff warning or error counts as a failure. The benchmark also codes pages with libtiff.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace faxtest {

enum class Coding { kMH, kMR, kMMR };

inline const char* CodingName(Coding coding) {
  switch (coding) {
    case Coding::kMH:
      return "MH";
    case Coding::kMR:
      return "MR";
    case Coding::kMMR:
      return "MMR";
  }
  return "?";
}

// A growable file in memory behind TIFFClientOpen.
class MemoryFile {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  TIFF* Open(const char* mode) {
    return TIFFClientOpen("memory", mode, this, &Read, &Write, &Seek, &Close, &Size, &Map, &Unmap);
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  // Keeps the capacity, so that a benchmark loop does not measure the allocator.
  void Reset() {
    m_bytes.clear();
    m_pos = 0;
  }

 private:
  static MemoryFile& Self(thandle_t h) { return *static_cast<MemoryFile*>(h); }
  static tmsize_t Read(thandle_t h, void* pv, tmsize_t cb) {
    MemoryFile& f = Self(h);
    const size_t n = f.m_pos >= f.m_bytes.size() ? 0 : std::min<size_t>(cb, f.m_bytes.size() - f.m_pos);
    if (n != 0) std::memcpy(pv, f.m_bytes.data() + f.m_pos, n);
    f.m_pos += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t Write(thandle_t h, void* pv, tmsize_t cb) {
    MemoryFile& f = Self(h);
    if (f.m_pos + cb > f.m_bytes.size()) f.m_bytes.resize(f.m_pos + cb);
    std::memcpy(f.m_bytes.data() + f.m_pos, pv, cb);
    f.m_pos += cb;
    return cb;
  }
  static toff_t Seek(thandle_t h, toff_t off, int whence) {
    MemoryFile& f = Self(h);
    const toff_t base = whence == SEEK_CUR ? f.m_pos : whence == SEEK_END ? f.m_bytes.size() : 0;
    f.m_pos = static_cast<size_t>(base + off);
    return f.m_pos;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Self(h).m_bytes.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};

// Collects libtiff's warnings and errors while it lives (the handlers are process-wide).
class LibtiffDiagnostics {
 public:
  LibtiffDiagnostics() {
    Messages().clear();
    m_oldWarning = TIFFSetWarningHandler(&Collect);
    m_oldError = TIFFSetErrorHandler(&Collect);
  }
  ~LibtiffDiagnostics() {
    TIFFSetWarningHandler(m_oldWarning);
    TIFFSetErrorHandler(m_oldError);
  }
  LibtiffDiagnostics(const LibtiffDiagnostics&) = delete;
  LibtiffDiagnostics& operator=(const LibtiffDiagnostics&) = delete;

  static std::string& Messages() {
    static std::string messages;
    return messages;
  }

 private:
  static void Collect(const char* module, const char* fmt, va_list ap) {
    char line[512];
    std::vsnprintf(line, sizeof line, fmt, ap);
    Messages() += std::string(module != nullptr ? module : "") + ": " + line + "\n";
  }
  TIFFErrorHandler m_oldWarning;
  TIFFErrorHandler m_oldError;
};

inline void SetFaxTags(TIFF* tif, Coding coding, uint32_t width, uint32_t height) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);  // a set bit is black, as in our rows
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, coding == Coding::kMMR ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  if (coding == Coding::kMMR) {
    TIFFSetField(tif, TIFFTAG_GROUP4OPTIONS, 0);
  } else {
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, coding == Coding::kMR ? GROUP3OPT_2DENCODING : 0);
  }
}

struct DecodeResult {
  bool ok = false;
  std::vector<uint8_t> rows;  // height × (width + 7) / 8 bytes, pad bits as libtiff leaves them (zero)
  std::string diagnostics;    // every warning and error libtiff gave
};

// Decodes a stream of `height` rows. ok only when libtiff decodes the whole strip without a word of complaint.
inline DecodeResult DecodeWithLibtiff(const std::vector<uint8_t>& stream, Coding coding, uint32_t width,
                                      uint32_t height) {
  DecodeResult result;
  LibtiffDiagnostics diagnostics;
  MemoryFile file;
  TIFF* out = file.Open("w");
  if (out == nullptr) {
    result.diagnostics = "cannot create the TIFF\n";
    return result;
  }
  SetFaxTags(out, coding, width, height);
  // A raw strip write cannot take no bytes; an empty stream is wrapped as one zero byte (no code at all).
  std::vector<uint8_t> data = stream.empty() ? std::vector<uint8_t>(1, 0) : stream;
  const bool written = TIFFWriteRawStrip(out, 0, data.data(), static_cast<tmsize_t>(data.size())) >= 0;
  TIFFClose(out);

  MemoryFile readBack(file.Bytes());
  TIFF* in = readBack.Open("r");
  const size_t cbRow = (static_cast<size_t>(width) + 7) / 8;
  result.rows.assign(cbRow * height, 0);
  bool decoded = false;
  if (in != nullptr && written) {
    const tmsize_t cb = TIFFReadEncodedStrip(in, 0, result.rows.data(), static_cast<tmsize_t>(result.rows.size()));
    decoded = cb == static_cast<tmsize_t>(result.rows.size());
  }
  if (in != nullptr) TIFFClose(in);
  result.diagnostics = LibtiffDiagnostics::Messages();
  result.ok = decoded && result.diagnostics.empty();
  return result;
}

// Codes packed rows (height × (width + 7) / 8 bytes) with libtiff; the TIFF file lands in `file`.
inline bool EncodeWithLibtiff(const uint8_t* rows, Coding coding, uint32_t width, uint32_t height, MemoryFile& file) {
  file.Reset();
  TIFF* tif = file.Open("w");
  if (tif == nullptr) return false;
  SetFaxTags(tif, coding, width, height);
  const tmsize_t cb = static_cast<tmsize_t>((static_cast<size_t>(width) + 7) / 8 * height);
  const bool ok = TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(rows), cb) == cb;
  TIFFClose(tif);
  return ok;
}

}  // namespace faxtest
