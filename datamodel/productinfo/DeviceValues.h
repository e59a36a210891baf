#pragma once
// What the product readers share: a number read as the C library reads one, and a read of device values whose
// failures in the XML layer end it with 0x83E8E8EA instead of leaving the spooler process.
#include <cstdint>
#include <string>
#include <string_view>

#include "datamodel/documents/XmlDocument.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlException.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_XML_NOT_ACCESSIBLE = static_cast<HRESULT>(0x83E8E8EA);

// Optional blanks and sign, then the leading digits; no digits read as 0.
int32_t ReadDecimal(std::u16string_view text);

// Logs what ended a read of the named resource and gives 0x83E8E8EA.
HRESULT DeviceValueFailure(const char16_t* pszResource, const std::u16string& wsWhat);

template <class Read>
HRESULT ReadDeviceValues(const char16_t* pszResource, Read&& read) {
  try {
    return read();
  } catch (const CXmlNotAccessibleException& e) {
    return DeviceValueFailure(pszResource,
                              u"CXmlNotAccessibleException " +
                                  std::u16string(e.what(), e.what() + std::char_traits<char>::length(e.what())));
  } catch (const altova::Exception& e) {
    return DeviceValueFailure(pszResource, u"altova::Exception " + e.message());
  } catch (const _com_error&) {
    return DeviceValueFailure(pszResource, u"_com_error");
  }
}

}  // namespace ZuDeviceModel
