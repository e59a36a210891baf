#include "foundation/utils/DeviceIDUtils.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WideString.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

struct IOTypeText {
  ZuIOType type;
  const char16_t* pszText;
};

// In the order Set compares them.
constexpr IOTypeText kIOTypeTexts[] = {
    {ZU_IO_TYPE_USB, u"USB"},
    {ZU_IO_TYPE_NETWORK, u"NW"},
    {ZU_IO_TYPE_BLUETOOTH, u"BT"},
    {ZU_IO_TYPE_ANY, u"*"},
};

constexpr const char16_t* kPrinterPort = u"PRINTERPORT";

bool EqualsNoCase(const std::u16string& wsText, const char16_t* pszOther) {
  return _wcsicmp(wsText.c_str(), pszOther) == 0;
}

// A port named like USB001 is a USB port; every other port is reached over the network.
ZuIOType IOTypeOfPort(const std::u16string& wsPort) {
  return wsPort.size() == 6 && wsPort.compare(0, 3, u"USB") == 0 ? ZU_IO_TYPE_USB : ZU_IO_TYPE_NETWORK;
}

}  // namespace

CZuDeviceID::CZuDeviceID() : m_IOType(ZU_IO_TYPE_NOT_SET) { ZU_LOG_FUNCTION(u"ZuUtils::CZuDeviceID::CZuDeviceID"); }

CZuDeviceID::~CZuDeviceID() { ZU_LOG_FUNCTION(u"ZuUtils::CZuDeviceID::~CZuDeviceID"); }

std::u16string CZuDeviceID::GetIOTypeString() const {
  for (const IOTypeText& entry : kIOTypeTexts)
    if (entry.type == m_IOType) return entry.pszText;
  return u"!";
}

std::u16string CZuDeviceID::Get() const { return m_wsValue + u":" + GetIOTypeString(); }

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
  for (const IOTypeText& entry : kIOTypeTexts) {
    if (EqualsNoCase(wsType, entry.pszText)) {
      m_IOType = entry.type;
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
