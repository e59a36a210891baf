#pragma once
// A spooled document, reduced to what the driver's plug-ins see of it: the application host (zu-print) writes one
// into the simulated spooler's job through WritePrinter, the driver-core host (zu-unidrv) reads it back and plays
// it into the rendering plug-in. On Windows the spool file holds the application's GDI calls; the plug-ins only
// ever see the escapes the application sent and the rendered pages, so that is all the stream carries.
//
// Layout (all integers little-endian 32-bit):
//   "ZUSP" version(1)
//   records: tag, payload length, payload
//     "DOCN"  StartDoc: the document name, UTF-16LE, no terminator
//     "ESCP"  an escape: the escape code, then the caller's input bytes exactly as passed (cjIn bytes)
//     "PAGE"  a page: the bytes of a page image file (BMP or PNM), as the application rendered it
//     "ENDD"  EndDoc: flags (kEndAborted: the application aborted the document)
// Nothing may follow ENDD; a stream without ENDD is one whose application is still printing or died.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::spooljob {

enum class RecordKind { DocumentName, Escape, Page, EndDoc };

constexpr uint32_t kEndAborted = 1;
// A page image or an escape larger than this is refused: the reader keeps whole records in memory.
constexpr uint32_t kMaxRecordBytes = 256u * 1024u * 1024u;

struct Record {
  RecordKind kind;
  std::u16string documentName;  // DocumentName
  uint32_t escape = 0;          // Escape: the code
  uint32_t endFlags = 0;        // EndDoc
  std::vector<BYTE> bytes;      // Escape: the input bytes; Page: the image file
};

class Writer {
 public:
  Writer();
  void DocumentName(std::u16string_view name);
  void Escape(uint32_t code, const void* input, size_t size);
  void Page(const std::vector<BYTE>& imageFile);
  void EndDoc(uint32_t flags);
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  void Put(const char tag[4], const void* payload, size_t size, const void* tail = nullptr, size_t tailSize = 0);
  std::vector<BYTE> bytes_;
};

// Where a stream's bytes come from, read a piece at a time, so that a player holds one record at a time.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t Size() const = 0;
  // Exactly size bytes at offset; false when they cannot be had.
  virtual bool ReadAt(uint64_t offset, void* pv, size_t size) const = 0;
};

// Bytes in memory, which must outlive the source.
class MemorySource : public Source {
 public:
  MemorySource(const BYTE* p, size_t size) : p_(p), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* pv, size_t size) const override;

 private:
  const BYTE* p_;
  size_t size_;
};

// An open file, read with pread; the source closes it. The size is taken when the source is made.
class FileSource : public Source {
 public:
  explicit FileSource(int fd);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool Valid() const { return fd_ >= 0; }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* pv, size_t size) const override;

 private:
  int fd_;
  uint64_t size_ = 0;
};

// A record's place in the stream: its payload is read when the record is wanted.
struct RecordRef {
  RecordKind kind;
  uint64_t offset;  // of the payload
  uint32_t length;
};

// Checks a whole stream as Read does, reading the record headers only. False with `error` set (`refs` then holds
// the records before the fault).
bool Index(const Source& source, std::vector<RecordRef>& refs, std::string& error);
// The record at ref, as Read gives it; false with `error` set when its bytes cannot be read.
bool Load(const Source& source, const RecordRef& ref, Record& record, std::string& error);

// Reads a whole stream. False with `error` set for a bad magic or version, an unknown tag, a truncated or oversized
// record, a record after ENDD or a missing ENDD (`records` then holds what was read before the fault).
bool Read(const std::vector<BYTE>& stream, std::vector<Record>& records, std::string& error);

}  // namespace zu::spooljob
