#pragma once
// The records the communication-server connection hands the server, written and read by offset. A record owns
// the BSTRs at its text offsets and the VARIANTs at its variant offsets as they are when it goes (the server may
// replace them), and frees them then.
#include <cstring>
#include <vector>

#include "platform/com/Com.h"

namespace ZuIOStack {

// The I/O record's fixed part; Read's record is this plus the size asked.
constexpr DWORD kIORecordBase = 96;

class CRecord {
 public:
  CRecord(size_t size, std::vector<size_t> texts, std::vector<size_t> variants);
  CRecord(const CRecord&) = delete;
  CRecord& operator=(const CRecord&) = delete;
  ~CRecord();

  BYTE* Bytes() { return m_pBytes; }
  void PutU32(size_t offset, DWORD value) { std::memcpy(m_pBytes + offset, &value, 4); }
  void PutU64(size_t offset, ULONGLONG value) { std::memcpy(m_pBytes + offset, &value, 8); }
  void PutPointer(size_t offset, const void* p) { std::memcpy(m_pBytes + offset, &p, sizeof p); }
  void PutBool(size_t offset, bool b);
  // False when memory runs out.
  bool PutText(size_t offset, const std::u16string& text);
  // A byte array (VT_ARRAY | VT_I1) of the bytes; false when memory runs out.
  bool PutByteArray(size_t offset, const BYTE* pBytes, DWORD ulCount);
  DWORD U32(size_t offset) const;
  ULONGLONG U64(size_t offset) const;
  bool Bool(size_t offset) const;
  std::u16string Text(size_t offset) const;
  // The byte array of the VARIANT at the offset, or null when it holds none.
  const SAFEARRAY* ByteArrayAt(size_t offset) const;

 private:
  BYTE* m_pBytes;
  std::vector<size_t> m_Texts;
  std::vector<size_t> m_Variants;
};

// 144 bytes: texts host (88), port (96), serial number (128).
class CServerRecord : public CRecord {
 public:
  CServerRecord() : CRecord(144, {88, 96, 128}, {}) {}
};

// 96 bytes (plus the size asked for Read); the data VARIANT at 72, the record size at 0.
class CIORecord : public CRecord {
 public:
  explicit CIORecord(DWORD ulSize) : CRecord(ulSize, {}, {72}) { PutU32(0, ulSize); }
  bool PutByteArray(const BYTE* pBytes, DWORD ulCount) { return CRecord::PutByteArray(72, pBytes, ulCount); }
  const SAFEARRAY* ByteArray() const { return ByteArrayAt(72); }
};

}  // namespace ZuIOStack
