/*
 * Turns a printed document into one byte stream and back. Writer puts down the header when it is
 * made and appends a record per call, in the order of the calls, so EndDoc has to come last. On
 * the way back Index walks the record headers of a Source, checks them and notes where each
 * payload lies; Load then fetches and decodes a single payload, relying on the lengths Index has
 * checked. Read does both for a stream in memory.
 */
#include "sim/spooljob/SpoolStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace zu::spooljob {
namespace {

constexpr char kMagic[4] = {'Z', 'U', 'S', 'P'};
constexpr uint32_t kVersion = 1;

// Lowest byte first on any host: 0x7000 goes out as 00 70 00 00.
void PutU32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// resize + memcpy rather than a range insert, which g++ 12 misreads as an overflow (-Wstringop-overflow).
void PutBytes(std::vector<BYTE>& out, const void* p, size_t n) {
  // An empty payload or an absent tail may come with a null pointer, which memcpy must not be
  // given.
  if (n == 0) return;
  const size_t at = out.size();
  out.resize(at + n);
  std::memcpy(out.data() + at, p, n);
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t GetU32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

Writer::Writer() {
  PutBytes(bytes_, kMagic, 4);
  PutU32(bytes_, kVersion);
}

// The length field covers payload and tail together but not the 8 bytes of tag and length. The
// tail lets Escape put its code ahead of the caller's bytes without joining them first.
void Writer::Put(const char tag[4], const void* payload, size_t size, const void* tail, size_t tailSize) {
  PutBytes(bytes_, tag, 4);
  PutU32(bytes_, static_cast<uint32_t>(size + tailSize));
  PutBytes(bytes_, payload, size);
  PutBytes(bytes_, tail, tailSize);
}

// Each unit becomes two bytes, so the length is always even, as Index demands.
void Writer::DocumentName(std::u16string_view name) {
  std::vector<BYTE> utf16le;
  for (char16_t c : name) {
    utf16le.push_back(static_cast<BYTE>(c));
    utf16le.push_back(static_cast<BYTE>(c >> 8));
  }
  Put("DOCN", utf16le.data(), utf16le.size());
}

// The code counts towards the record's length: 6 input bytes make a record of length 10.
void Writer::Escape(uint32_t code, const void* input, size_t size) {
  BYTE head[4] = {BYTE(code), BYTE(code >> 8), BYTE(code >> 16), BYTE(code >> 24)};
  Put("ESCP", head, 4, input, size);
}

void Writer::Page(const std::vector<BYTE>& imageFile) { Put("PAGE", imageFile.data(), imageFile.size()); }

void Writer::EndDoc(uint32_t flags) {
  BYTE f[4] = {BYTE(flags), BYTE(flags >> 8), BYTE(flags >> 16), BYTE(flags >> 24)};
  Put("ENDD", f, 4);
}

bool MemorySource::ReadAt(uint64_t offset, void* pv, size_t size) const {
  // Written as a subtraction because offset + size could wrap. With 10 bytes held, offset 8 and
  // size 4 fail, as 4 is more than the 2 left.
  if (offset > size_ || size > size_ - offset) return false;
  if (size != 0) std::memcpy(pv, p_ + offset, size);
  return true;
}

// Takes over the descriptor. If its size cannot be had it is closed at once and fd_ becomes -1,
// which is what Valid reports.
FileSource::FileSource(int fd) : fd_(fd) {
  struct stat st {};
  if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size >= 0) {
    size_ = static_cast<uint64_t>(st.st_size);
  } else if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

// pread may return fewer bytes than asked, so it is repeated until size is used up; an interrupted
// call is retried, and the end of the file counts as failure. It leaves the file position alone,
// so records can be read in any order.
bool FileSource::ReadAt(uint64_t offset, void* pv, size_t size) const {
  auto* out = static_cast<BYTE*>(pv);
  while (size != 0) {
    const ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Index(const Source& source, std::vector<RecordRef>& refs, std::string& error) {
  refs.clear();
  const uint64_t size = source.Size();
  BYTE head[8];
  if (size < 8 || !source.ReadAt(0, head, 8) || std::memcmp(head, kMagic, 4) != 0) {
    error = "not a spooled document (no ZUSP magic)";
    return false;
  }
  if (GetU32(head + 4) != kVersion) {
    error = "unsupported spooled-document version " + std::to_string(GetU32(head + 4));
    return false;
  }
  uint64_t at = 8;
  bool ended = false;
  while (at < size) {
    // Tested before the next header is read, so any byte after ENDD is refused, even a well-formed
    // record.
    if (ended) {
      error = "data after the end of the document";
      return false;
    }
    if (size - at < 8 || !source.ReadAt(at, head, 8)) {
      error = "truncated record header at byte " + std::to_string(at);
      return false;
    }
    const std::string tag(reinterpret_cast<const char*>(head), 4);
    const uint32_t length = GetU32(head + 4);
    at += 8;
    // at never passes size, so size - at cannot wrap. The check comes before the record is noted,
    // so Load never allocates for a length the stream does not hold.
    if (length > kMaxRecordBytes || length > size - at) {
      error = "record " + tag + " claims " + std::to_string(length) + " bytes, more than the stream holds";
      return false;
    }
    // Page is the starting assumption; the other tags replace the kind below, and an unknown tag
    // is refused.
    RecordRef ref{RecordKind::Page, at, length};
    if (tag == "DOCN") {
      if (length % 2) {
        error = "document name of odd length";
        return false;
      }
      ref.kind = RecordKind::DocumentName;
    } else if (tag == "ESCP" || tag == "ENDD") {
      // At least 4 bytes, so that Load can take the code or the flags without checking again.
      if (length < 4 || (tag == "ENDD" && length != 4)) {
        error = "record " + tag + " too short";
        return false;
      }
      ref.kind = tag == "ESCP" ? RecordKind::Escape : RecordKind::EndDoc;
      ended = tag == "ENDD";
    } else if (tag != "PAGE") {
      // at already stands behind the header; the message names where the header began.
      error = "unknown record tag at byte " + std::to_string(at - 8);
      return false;
    }
    refs.push_back(ref);
    at += length;
  }
  if (!ended) {
    error = "the document has no end (EndDoc never spooled)";
    return false;
  }
  return true;
}

// Expects a ref made by Index for the same source. The result is built in a local record, so a
// failure leaves the caller's record as it was.
bool Load(const Source& source, const RecordRef& ref, Record& record, std::string& error) {
  std::vector<BYTE> payload;
  try {
    payload.resize(ref.length);
  } catch (const std::bad_alloc&) {
    error = "no memory for a record of " + std::to_string(ref.length) + " bytes";
    return false;
  }
  if (!source.ReadAt(ref.offset, payload.data(), payload.size())) {
    error = "record at byte " + std::to_string(ref.offset - 8) + " cannot be read";
    return false;
  }
  Record r{};
  r.kind = ref.kind;
  switch (ref.kind) {
    case RecordKind::DocumentName:
      for (size_t i = 0; i + 1 < payload.size(); i += 2)
        r.documentName.push_back(char16_t(payload[i] | payload[i + 1] << 8));
      break;
    case RecordKind::Escape:
      r.escape = GetU32(payload.data());
      // The first 4 bytes were the code; the rest is the caller's input.
      r.bytes.assign(payload.begin() + 4, payload.end());
      break;
    case RecordKind::EndDoc: r.endFlags = GetU32(payload.data()); break;
    case RecordKind::Page: r.bytes = std::move(payload); break;
  }
  record = std::move(r);
  return true;
}

bool Read(const std::vector<BYTE>& stream, std::vector<Record>& records, std::string& error) {
  records.clear();
  const MemorySource source(stream.data(), stream.size());
  std::vector<RecordRef> refs;
  const bool ok = Index(source, refs, error);
  // Runs even when Index has failed, so the caller gets the records before the fault; ok carries
  // the verdict to the end.
  for (const RecordRef& ref : refs) {
    Record r;
    std::string ignored;
    if (!Load(source, ref, r, ignored)) return false;
    records.push_back(std::move(r));
  }
  return ok;
}

}  // namespace zu::spooljob
