/*
 * Fills both texts of an exception: message_ is initialised first, so narrow_ converts the member,
 * not the moved-from parameter.
 */
#include "platform/xml/XmlException.h"

#include "platform/base/Utf.h"

namespace altova {

Exception::Exception(std::u16string message) : message_(std::move(message)), narrow_(zu::ToUtf8(message_)) {}

ParseException::ParseException(std::u16string message, std::u16string reason)
    : Exception(std::move(message)), reason_(std::move(reason)) {}

}  // namespace altova
