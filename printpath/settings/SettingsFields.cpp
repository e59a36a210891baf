/*
 * Lists a job settings record as readable text and sets its fields by name, both driven by two
 * tables that pair a name with a pointer to member. DescribeSettings walks the tables in order,
 * while SetSettingsField splits an assignment at its equals sign and lets SetField search the same
 * tables, so a name in a table can be both printed and set. Recipients and path lists lie outside
 * the tables and grow by appending. ReadSettingsRecords stands apart: it runs a wide stream over
 * one text and collects record after record until no characters remain.
 */
#include "printpath/settings/SettingsFields.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <variant>

#include "platform/base/Utf.h"
#include "printpath/settings/WideTextStream.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

// The alternative held tells the field's type at run time, which selects number or text handling
// in ValueText and SetField.
template <class Record>
using Member = std::variant<std::u16string Record::*, INT Record::*, DWORD Record::*>;

template <class Record>
struct Field {
  const char* name;
  Member<Record> member;
};

using S = CDovecastSettingsInfo;
using R = RecipientState;

// A new row is enough to have a field listed and settable; its place here is its place in the
// listing.
const Field<S> kSettingsFields[] = {
    {"printer", &S::m_wsPrinterName},
    {"document", &S::m_wsDocumentName},
    {"device-id", &S::m_wsDeviceId},
    {"device-type", &S::m_wsDeviceType},
    {"dialing-prefix", &S::m_wsDialingPrefix},
    {"user", &S::m_wsFaxUserName},
    {"domain", &S::m_wsFaxUserDomain},
    {"machine", &S::m_wsFaxMachineName},
    {"application", &S::m_wsFaxApplicationName},
    {"file", &S::m_wsFaxFileName},
    {"job-id", &S::m_dwJobId},
    {"creation-tick", &S::m_dwCreationTick},
    {"job-cancel", &S::m_bJobCancel},
    {"device-flag", &S::m_nDeviceFlag},
    {"colour", &S::m_bColor},
    {"contrast", &S::m_nContrastIndex},
    {"resolution", &S::m_nResolutionIndex},
    {"pages-per-recipient", &S::m_nPagesPerRecipient},
    {"current-page", &S::m_nCurrentPage},
    {"media-size", &S::m_nMediaSize},
};

// DescribeSettings looks for the names "status" and "reason" to add a meaning in words, so
// renaming either row here drops that addition.
const Field<R> kRecipientFields[] = {
    {"index", &R::m_nIndex},
    {"attempts", &R::m_nAttempts},
    {"last-attempt-tick", &R::m_dwLastAttemptTick},
    {"retry-delay", &R::m_nRetryDelay},
    {"status", &R::m_nStatus},
    {"reason", &R::m_nReason},
    {"name", &R::m_wsName},
    {"company", &R::m_wsCompany},
    {"number", &R::m_wsFaxNumber},
    {"cancel", &R::m_bCancelCommand},
    {"retry", &R::m_bRetryCommand},
    {"selected", &R::m_bSelected},
    {"cancellable", &R::m_bCancellable},
};

// A string field as UTF-8 with its control characters shown as \uXXXX: a U+0000 or a line break inside a field
// would otherwise end or shift what a reader of the listing sees.
std::string VisibleText(const std::u16string& text) {
  std::string out;
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) continue;
    out += zu::ToUtf8(std::u16string_view(text).substr(plain, i - plain));
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
    out += escape;
    plain = i + 1;
  }
  return out + zu::ToUtf8(std::u16string_view(text).substr(plain));
}

template <class Record>
std::string ValueText(const Record& record, const Member<Record>& member) {
  if (auto p = std::get_if<std::u16string Record::*>(&member)) return VisibleText(record.**p);
  if (auto p = std::get_if<INT Record::*>(&member)) return std::to_string(record.**p);
  return std::to_string(record.*std::get<DWORD Record::*>(member));
}

// The whole text as a number of the range, else false.
bool ParseNumber(std::string_view text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 20) return false;
  const bool negative = text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return false;
  unsigned long long magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    // Stopping above 2^40 keeps the next multiplication by ten far from 64-bit overflow, yet lets
    // 4294967296 through to be refused by the range test below.
    if (magnitude > (1ull << 40)) return false;
  }
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  // "-0" becomes 0 and so passes for an unsigned field; "-1" is below its low end of 0.
  return value >= low && value <= high;
}

template <class Record>
bool SetField(Record& record, const Field<Record>* fields, size_t count, std::string_view name,
              std::string_view value, std::string& error) {
  for (size_t i = 0; i < count; ++i) {
    if (name != fields[i].name) continue;
    const Member<Record>& member = fields[i].member;
    if (auto p = std::get_if<std::u16string Record::*>(&member)) {
      record.**p = zu::ToUtf16(value);
      return true;
    }
    const bool bSigned = std::holds_alternative<INT Record::*>(member);
    long long n = 0;
    if (!ParseNumber(value, bSigned ? std::numeric_limits<INT>::min() : 0,
                     bSigned ? std::numeric_limits<INT>::max() : std::numeric_limits<DWORD>::max(), n)) {
      error = "not a " + std::string(bSigned ? "signed" : "unsigned") + " 32-bit number for " + std::string(name) +
              ": " + std::string(value);
      return false;
    }
    // The range check has already passed, so neither cast loses anything, and a refused value has
    // left the record untouched.
    if (bSigned) record.*std::get<INT Record::*>(member) = static_cast<INT>(n);
    else record.*std::get<DWORD Record::*>(member) = static_cast<DWORD>(n);
    return true;
  }
  error = "unknown field: " + std::string(name);
  return false;
}

void DescribePaths(std::string& out, const char* name, const std::vector<std::u16string>& paths) {
  out += std::string(name) + ": " + std::to_string(paths.size()) + "\n";
  for (const std::u16string& path : paths) out += "  " + VisibleText(path) + "\n";
}

bool AddRecipient(CDovecastSettingsInfo& s, std::string_view value, std::string& error) {
  const size_t first = value.find('|');
  const size_t second = first == value.npos ? value.npos : value.find('|', first + 1);
  // Fewer than two bars leave second at npos, and a third is refused, so a name containing a bar
  // has to be set through "recipient.name" instead.
  if (second == value.npos || value.find('|', second + 1) != value.npos) {
    error = "a recipient is NAME|COMPANY|NUMBER: " + std::string(value);
    return false;
  }
  // For "Ann|Acme|555" the bars are at 3 and 8, so the company is the 4 characters from 4 and the
  // number starts at 9.
  RecipientState r;
  r.m_nIndex = static_cast<INT>(s.m_vRecipients.size());
  r.m_nStatus = kStatusQueued;
  r.m_bCancellable = 1;
  r.m_wsName = zu::ToUtf16(value.substr(0, first));
  r.m_wsCompany = zu::ToUtf16(value.substr(first + 1, second - first - 1));
  r.m_wsFaxNumber = zu::ToUtf16(value.substr(second + 1));
  s.m_vRecipients.push_back(std::move(r));
  return true;
}

}  // namespace

std::string DescribeSettings(const CDovecastSettingsInfo& s) {
  std::string out;
  for (const Field<S>& f : kSettingsFields) out += std::string(f.name) + ": " + ValueText(s, f.member) + "\n";
  out += "recipients: " + std::to_string(s.m_vRecipients.size()) + "\n";
  for (const RecipientState& r : s.m_vRecipients) {
    out += "  recipient\n";
    for (const Field<R>& f : kRecipientFields) {
      out += "    " + std::string(f.name) + ": " + ValueText(r, f.member);
      const char* meaning = nullptr;
      // string_view compares the characters; comparing the const char* itself would compare
      // addresses.
      if (std::string_view(f.name) == "status") meaning = RecipientStatusName(static_cast<RecipientStatus>(r.m_nStatus));
      if (std::string_view(f.name) == "reason") meaning = RecipientReasonName(static_cast<RecipientReason>(r.m_nReason));
      if (meaning) out += std::string(" (") + meaning + ")";
      out += "\n";
    }
  }
  // These headings are not assignment names: paths are added through "scan" and "cover".
  DescribePaths(out, "scanned files", s.m_vScannedFiles);
  DescribePaths(out, "cover page files", s.m_vCoverPageFiles);
  return out;
}

bool SetSettingsField(CDovecastSettingsInfo& s, std::string_view assignment, std::string& error) {
  // The first equals sign divides, so the value may hold more of them: "user=a=b" sets user to
  // "a=b".
  const size_t eq = assignment.find('=');
  if (eq == assignment.npos) {
    error = "not NAME=VALUE: " + std::string(assignment);
    return false;
  }
  const std::string_view name = assignment.substr(0, eq);
  const std::string_view value = assignment.substr(eq + 1);
  if (name == "recipient") return AddRecipient(s, value, error);
  if (name == "scan" || name == "cover") {
    (name == "scan" ? s.m_vScannedFiles : s.m_vCoverPageFiles).push_back(zu::ToUtf16(value));
    return true;
  }
  constexpr std::string_view kRecipientPrefix = "recipient.";
  // substr clips at the end of the name, so a name shorter than the prefix is compared whole and
  // simply differs.
  if (name.substr(0, kRecipientPrefix.size()) == kRecipientPrefix) {
    if (s.m_vRecipients.empty()) {
      error = "no recipient yet for " + std::string(name);
      return false;
    }
    return SetField(s.m_vRecipients.back(), kRecipientFields, std::size(kRecipientFields),
                    name.substr(kRecipientPrefix.size()), value, error);
  }
  return SetField(s, kSettingsFields, std::size(kSettingsFields), name, value, error);
}

bool ReadSettingsRecords(const std::u16string& text, std::vector<CDovecastSettingsInfo>& records) {
  if (text.empty()) return false;  // not even one record
  CWideInStream is(text);
  // Tests the characters left instead of eof, because a read that consumes the final line feed
  // stops at the end of the text without setting eof.
  while (is.Remaining() > 0) {
    CDovecastSettingsInfo record;
    is >> record;
    if (is.fail()) return false;
    records.push_back(record);
  }
  return true;
}

}  // namespace ZuDovecastBusinessLogicLib
