#pragma once
// An HRESULT as a tool prints it: the code with its text ("0x83E8FAFD (no such device)"), never a bare number. The
// system's own codes (facility 0x3E8) are named here; the others take the platform's system message text.
#include <cstdio>
#include <string>

#include "platform/base/Utf.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/FormatMessage.h"

namespace zu::tools {

inline const char* SystemCodeText(unsigned code) {
  switch (code) {
    // The device manager.
    case 0x83E8FAFF: return "the device manager failed";
    case 0x83E8FAFE: return "out of memory";
    case 0x83E8FAFD: return "no such device (not found)";
    case 0x83E8FAFC: return "the device is already installed";
    case 0x83E8FAFB: return "the device has no function";
    case 0x83E8FAFA: return "access denied, or a driver still in use";
    case 0x83E8FAF9: return "the device does not offer that connection";
    case 0x83E8FAF8: return "the device does not have that function";
    case 0x83E8FAF7: return "invalid argument";
    case 0x83E8FAF5: return "the removal needs a restart";
    case 0x83E8FAF4: return "a registry value has the wrong type";
    case 0x83E8FAF3: return "a registry value or key was not found";
    case 0x83E8FAF2: return "the device manager is not ready, or every reported device was turned away";
    case 0x83E8FAF1: return "the discovery component failed";
    case 0x83E8FAF0: return "discovery or WSD installation failed";
    case 0x83E8FAEF: return "the device's model is not supported by this product";
    // The connections and the HTTP client.
    case 0x83E8F4FB: return "the device cannot be found";
    case 0x83E8F4FF: return "the connection failed";
    case 0x83E8F5FA: return "the HTTP read failed";
    case 0x83E8F5FC: return "the HTTP session could not be opened (no answer at the device's address)";
    // The page conversion.
    case 0x83E8C6FF: return "the page conversion failed";
    case 0x83E8C6F3: return "a page file cannot be made or written";
    case 0x83E8C6F4: return "a page file cannot be read or is not the image it claims to be";
    case 0x83E8C6F9: return "out of memory for the page";
    // The data model.
    case 0x83E8E8FA: return "the device could not be opened (no HTTP session to it)";
    case 0x83E8E8F8: return "the device is not installed";
    case 0x83E8E8F9: return "the service has no document cache";
    case 0x83E8E8EA: return "the device's document lacks what was asked for";
    case 0x83E8E8E8: return "the resource type is not registered with the service";
    case 0x83E8EEFF: return "the device's answer is no well-formed document";
    case 0x83E8FFF4: return "the device is not installed";
    case 0x83E8FFFE: return "cancelled";
    default: return nullptr;
  }
}

inline std::string HresultText(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  if (const char* text = SystemCodeText(static_cast<unsigned>(hr))) return std::string(code) + " (" + text + ")";
  // A failure status of the device's HTTP answer, as the data model reports it.
  const unsigned status = static_cast<unsigned>(hr) - 0x80190000u;
  if (status >= 100 && status <= 599)
    return std::string(code) + " (the device answered HTTP " + std::to_string(status) + ")";
  WCHAR buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(hr), 0, buffer, 512, nullptr);
  while (n > 0 && (buffer[n - 1] == u'\n' || buffer[n - 1] == u'\r' || buffer[n - 1] == u' ' || buffer[n - 1] == u'.'))
    --n;
  if (n == 0) return code;
  return std::string(code) + " (" + zu::ToUtf8(std::u16string(buffer, n)) + ")";
}

// A Win32 error number with its text: "error 2 (The system cannot find the file specified)".
inline std::string Win32ErrorText(DWORD error) {
  WCHAR buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer, 512,
                           nullptr);
  while (n > 0 && (buffer[n - 1] == u'\n' || buffer[n - 1] == u'\r' || buffer[n - 1] == u' ' || buffer[n - 1] == u'.'))
    --n;
  const std::string code = "error " + std::to_string(error);
  return n == 0 ? code : code + " (" + zu::ToUtf8(std::u16string(buffer, n)) + ")";
}

}  // namespace zu::tools
