/*
 * Searches a spooled document for its first settings escape that parses, and hands back the
 * settings from it. One form walks records already in memory, the other loads escapes singly from
 * a stream; both share the same test, and escapes that do not parse are passed over.
 */
#include "sim/unidrv-host/SpooledSettings.h"

#include <string>

#include "printpath/plugin/OemPDev.h"

namespace zu::unidrv {
namespace {

// The job record of one settings escape (UTF-16LE with its terminating zero); false when it reads as none.
bool SettingsOf(const spooljob::Record& record, ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job) {
  if (record.kind != spooljob::RecordKind::Escape || record.escape != ZuPlugin::kSettingsEscape) return false;
  // Two bytes make one character, and an odd last byte is left out.
  std::u16string text(record.bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(record.bytes[2 * i] | (record.bytes[2 * i + 1] << 8));
  // Cuts at the first zero; c_str() supplies one when the record has none.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  // Parsing goes into a local, so a failed attempt leaves the caller's settings as they were.
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo read;
  if (!read.Deserialize(text)) return false;
  job = read;
  return true;
}

}  // namespace

bool SpooledSettings(const std::vector<spooljob::Record>& records,
                     ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job) {
  for (const auto& record : records) {
    if (SettingsOf(record, job)) return true;
  }
  return false;
}

bool SpooledSettings(const spooljob::Source& source, const std::vector<spooljob::RecordRef>& refs,
                     ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job) {
  for (const auto& ref : refs) {
    if (ref.kind != spooljob::RecordKind::Escape) continue;
    spooljob::Record record;
    std::string ignored;
    // An escape that cannot be loaded is skipped like one that does not parse.
    if (spooljob::Load(source, ref, record, ignored) && SettingsOf(record, job)) return true;
  }
  return false;
}

}  // namespace zu::unidrv
