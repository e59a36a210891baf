/*
 * Turns structured exceptions into C++ exception objects. While a CSehTranslatorScope lives, a
 * fault on its thread reaches TranslateSehException, which throws CAccessViolation or
 * CWin32Exception built from the system's record. Constructors and the destructor keep a
 * process-wide count of live objects.
 */
#include "foundation/winapi/Win32Exception.h"

#include <atomic>

namespace ZuUtils {
namespace {

// Atomic, because threads can throw and destroy these objects at the same time.
std::atomic<LONG> g_liveCount{0};

// Returns string literals, so the stored pointer stays valid and copies can share it.
LPCWSTR DescriptionOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return u"Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return u"Division by zero";
    default:
      return u"Win32 exception";
  }
}

}  // namespace

CWin32Exception::CWin32Exception(const EXCEPTION_RECORD& record)
    : m_pszDescription(DescriptionOf(record.ExceptionCode)),
      m_pAddress(record.ExceptionAddress),
      m_dwCode(record.ExceptionCode) {
  g_liveCount.fetch_add(1);
}

// Written out rather than defaulted: every object counts, copies too.
CWin32Exception::CWin32Exception(const CWin32Exception& other)
    : std::exception(other),
      m_pszDescription(other.m_pszDescription),
      m_pAddress(other.m_pAddress),
      m_dwCode(other.m_dwCode) {
  g_liveCount.fetch_add(1);
}

CWin32Exception::~CWin32Exception() { g_liveCount.fetch_sub(1); }

const char* CWin32Exception::what() const noexcept { return "Unknown exception"; }

LPCWSTR CWin32Exception::GetDescription() const { return m_pszDescription; }

LONG CWin32Exception::GetLiveCount() { return g_liveCount.load(); }

// For an access violation the record's first value is the kind of access and the second the
// address touched: {1, 0x10} gives a write to 0x10. A read has 0 there and leaves m_bWrite false.
CAccessViolation::CAccessViolation(const EXCEPTION_RECORD& record)
    : CWin32Exception(record),
      m_bWrite(record.ExceptionInformation[0] == 1),
      m_pDataAddress(reinterpret_cast<PVOID>(record.ExceptionInformation[1])) {}

void TranslateSehException(unsigned int code, EXCEPTION_POINTERS* pointers) {
  if (pointers == nullptr || pointers->ExceptionRecord == nullptr) {
    // Nothing to read but the code: throw that rather than fault inside the translator.
    EXCEPTION_RECORD bare{};
    // The remaining fields are zero, so the exception has a null address and reports no write.
    bare.ExceptionCode = code;
    if (code == EXCEPTION_ACCESS_VIOLATION) throw CAccessViolation(bare);
    throw CWin32Exception(bare);
  }
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  // Thrown as its own type, so a handler for CAccessViolation matches; one for the base class
  // still catches both.
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) throw CAccessViolation(record);
  throw CWin32Exception(record);
}

CSehTranslatorScope::CSehTranslatorScope() : m_pfnPrevious(_set_se_translator(&TranslateSehException)) {}

// Scopes nest, because each one restores the translator it found. The setting is per thread, so a
// scope has to end on the thread that began it.
CSehTranslatorScope::~CSehTranslatorScope() { _set_se_translator(m_pfnPrevious); }

}  // namespace ZuUtils
