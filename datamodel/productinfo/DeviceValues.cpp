/*
 * Turns device text into numbers and XML-layer failures into one logged result code, for the
 * readers that run inside ReadDeviceValues.
 */
#include "datamodel/productinfo/DeviceValues.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

int32_t ReadDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Clamping on each digit keeps the next multiplication inside long long however long the text
    // is: "99999999999" gives 2147483647, and with a minus sign -2147483647.
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

HRESULT DeviceValueFailure(const char16_t* pszResource, const std::u16string& wsWhat) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::DeviceValueFailure");
  ZU_LOG(ZuLogging::kLogException, u"Caught %s on %s", wsWhat.c_str(), pszResource);
  return zuLog.SetResult(ZU_E_XML_NOT_ACCESSIBLE);
}

}  // namespace ZuDeviceModel
