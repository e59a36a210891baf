#include "sim/unidrv-host/SpooledSettings.h"

#include "printpath/plugin/OemPDev.h"

namespace zu::unidrv {

bool SpooledSettings(const std::vector<spooljob::Record>& records,
                     ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job) {
  for (const auto& record : records) {
    if (record.kind != spooljob::RecordKind::Escape || record.escape != ZuPlugin::kSettingsEscape) continue;
    // UTF-16LE with its terminating zero.
    std::u16string text(record.bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(record.bytes[2 * i] | (record.bytes[2 * i + 1] << 8));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    ZuDovecastBusinessLogicLib::CDovecastSettingsInfo read;
    if (read.Deserialize(text)) {
      job = read;
      return true;
    }
  }
  return false;
}

}  // namespace zu::unidrv
