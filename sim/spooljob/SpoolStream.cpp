#include "sim/spooljob/SpoolStream.h"

#include <cstring>

namespace zu::spooljob {
namespace {

constexpr char kMagic[4] = {'Z', 'U', 'S', 'P'};
constexpr uint32_t kVersion = 1;

void PutU32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// resize + memcpy rather than a range insert, which g++ 12 misreads as an overflow (-Wstringop-overflow).
void PutBytes(std::vector<BYTE>& out, const void* p, size_t n) {
  if (n == 0) return;
  const size_t at = out.size();
  out.resize(at + n);
  std::memcpy(out.data() + at, p, n);
}

uint32_t GetU32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Writer::Writer() {
  PutBytes(bytes_, kMagic, 4);
  PutU32(bytes_, kVersion);
}

void Writer::Put(const char tag[4], const void* payload, size_t size, const void* tail, size_t tailSize) {
  PutBytes(bytes_, tag, 4);
  PutU32(bytes_, static_cast<uint32_t>(size + tailSize));
  PutBytes(bytes_, payload, size);
  PutBytes(bytes_, tail, tailSize);
}

void Writer::DocumentName(std::u16string_view name) {
  std::vector<BYTE> utf16le;
  for (char16_t c : name) {
    utf16le.push_back(static_cast<BYTE>(c));
    utf16le.push_back(static_cast<BYTE>(c >> 8));
  }
  Put("DOCN", utf16le.data(), utf16le.size());
}

void Writer::Escape(uint32_t code, const void* input, size_t size) {
  BYTE head[4] = {BYTE(code), BYTE(code >> 8), BYTE(code >> 16), BYTE(code >> 24)};
  Put("ESCP", head, 4, input, size);
}

void Writer::Page(const std::vector<BYTE>& imageFile) { Put("PAGE", imageFile.data(), imageFile.size()); }

void Writer::EndDoc(uint32_t flags) {
  BYTE f[4] = {BYTE(flags), BYTE(flags >> 8), BYTE(flags >> 16), BYTE(flags >> 24)};
  Put("ENDD", f, 4);
}

bool Read(const std::vector<BYTE>& stream, std::vector<Record>& records, std::string& error) {
  records.clear();
  if (stream.size() < 8 || std::memcmp(stream.data(), kMagic, 4) != 0) {
    error = "not a spooled document (no ZUSP magic)";
    return false;
  }
  if (GetU32(stream.data() + 4) != kVersion) {
    error = "unsupported spooled-document version " + std::to_string(GetU32(stream.data() + 4));
    return false;
  }
  size_t at = 8;
  bool ended = false;
  while (at < stream.size()) {
    if (ended) {
      error = "data after the end of the document";
      return false;
    }
    if (stream.size() - at < 8) {
      error = "truncated record header at byte " + std::to_string(at);
      return false;
    }
    std::string tag(reinterpret_cast<const char*>(stream.data() + at), 4);
    uint32_t length = GetU32(stream.data() + at + 4);
    at += 8;
    if (length > kMaxRecordBytes || length > stream.size() - at) {
      error = "record " + tag + " claims " + std::to_string(length) + " bytes, more than the stream holds";
      return false;
    }
    const BYTE* p = stream.data() + at;
    Record r{};
    if (tag == "DOCN") {
      if (length % 2) {
        error = "document name of odd length";
        return false;
      }
      r.kind = RecordKind::DocumentName;
      for (uint32_t i = 0; i < length; i += 2) r.documentName.push_back(char16_t(p[i] | p[i + 1] << 8));
    } else if (tag == "ESCP" || tag == "ENDD") {
      if (length < 4 || (tag == "ENDD" && length != 4)) {
        error = "record " + tag + " too short";
        return false;
      }
      if (tag == "ESCP") {
        r.kind = RecordKind::Escape;
        r.escape = GetU32(p);
        r.bytes.assign(p + 4, p + length);
      } else {
        r.kind = RecordKind::EndDoc;
        r.endFlags = GetU32(p);
        ended = true;
      }
    } else if (tag == "PAGE") {
      r.kind = RecordKind::Page;
      r.bytes.assign(p, p + length);
    } else {
      error = "unknown record tag at byte " + std::to_string(at - 8);
      return false;
    }
    records.push_back(std::move(r));
    at += length;
  }
  if (!ended) {
    error = "the document has no end (EndDoc never spooled)";
    return false;
  }
  return true;
}

}  // namespace zu::spooljob
