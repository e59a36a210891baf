#include "foundation/utils/DeviceIDUtils.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WideString.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

// "!" stands for "not set" and for every number without a text of its own.
const char16_t* TextOf(ZuIOType type) {
  switch (type) {
    case ZU_IO_TYPE_NOT_SET:
      return u"!";
    case ZU_IO_TYPE_USB:
      return u"USB";
    case ZU_IO_TYPE_NETWORK:
      return u"NW";
    case ZU_IO_TYPE_BLUETOOTH:
      return u"BT";
    case ZU_IO_TYPE_ANY:
      return u"*";
  }
  return u"!";
}

// In the order Set compares their texts.
constexpr ZuIOType kNamedTypes[] = {ZU_IO_TYPE_USB, ZU_IO_TYPE_NETWORK, ZU_IO_TYPE_BLUETOOTH, ZU_IO_TYPE_ANY};

constexpr const char16_t* kPrinterPort = u"PRINTERPORT";

bool EqualsNoCase(const std::u16string& wsText, const char16_t* pszOther) {
  return _wcsicmp(wsText.c_str(), pszOther) == 0;
}

// A port named like USB001 is a USB port; every other port is reached over the network.
ZuIOType IOTypeOfPort(const std::u16string& wsPort) {
  return wsPort.size() == 6 && wsPort.compare(0, 3, u"USB") == 0 ? ZU_IO_TYPE_USB : ZU_IO_TYPE_NETWORK;
}

}  // namespace

CZuDeviceID::CZuDeviceID() : m_IOType(ZU_IO_TYPE_NOT_SET) {
  ZU_LOG_FUNCTION(u"ZuUtils::CZuDeviceID::CZuDeviceID");
}

CZuDeviceID::~CZuDeviceID() {
  ZU_LOG_FUNCTION(u"ZuUtils::CZuDeviceID::~CZuDeviceID");
}

std::u16string CZuDeviceID::GetIOTypeString() const {
  return TextOf(m_IOType);
}

std::u16string CZuDeviceID::Get() const {
  return m_wsValue + u":" + GetIOTypeString();
}

bool CZuDeviceID::Set(const std::u16string& wsText) {
  m_IOType = ZU_IO_TYPE_NOT_SET;
  m_wsValue.clear();
  // A quoted value left from an earlier text would be taken for this device's address.
  m_wsQuotedValue.clear();
  if (!wsText.empty() && wsText[0] == u'"') {
    const size_t close = wsText.rfind(u'"');
    m_wsQuotedValue = close == 0 ? wsText.substr(1) : wsText.substr(1, close - 1);
  } else {
    const size_t first = wsText.find(u':');
    if (first == std::u16string::npos) return IsValid();
    m_wsValue = wsText.substr(0, first);
  }
  const size_t last = wsText.rfind(u':');
  if (last == std::u16string::npos) return IsValid();
  std::u16string wsType = wsText.substr(last + 1);
  wsType = wsType.substr(0, wsType.find(u';'));
  for (ZuIOType type : kNamedTypes) {
    if (EqualsNoCase(wsType, TextOf(type))) {
      m_IOType = type;
      return IsValid();
    }
  }
  if (EqualsNoCase(wsType, kPrinterPort)) m_IOType = IOTypeOfPort(m_wsValue);
  return IsValid();
}

bool CZuDeviceID::IsValid() const {
  ZU_LOG_BOOL_FUNCTION(u"ZuUtils::CZuDeviceID::IsValid");
  return zuLog.Return(m_IOType != ZU_IO_TYPE_NOT_SET && (!m_wsValue.empty() || !m_wsQuotedValue.empty()));
}

}  // namespace ZuUtils
