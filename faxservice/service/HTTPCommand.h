#pragma once
// A bodiless request of an information object (its deletes), on the object's own request parameters, with the
// outcome mapped as those objects report it: 0x83E8E8FA when the session could not be opened, 0x80004004 when
// cancelled, 0x80190000 plus the status outside 200 to 206, 0x80004005 for any other failure of Navigate. On
// success the response's Location (empty without one) is copied into *pLocation.
#include <string>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"

namespace ZuDeviceModel {

HRESULT SendHTTPCommand(ZuIOStack::IHTTPClient* pHTTPClient, ZuIOStack::CHTTPNavigateParams& params,
                        DWORD& dwLastResult, DWORD dwMethod, const std::u16string& wsUrl, std::u16string* pLocation);

// The same for a caller that keeps no last result.
inline HRESULT SendHTTPCommand(ZuIOStack::IHTTPClient* pHTTPClient, ZuIOStack::CHTTPNavigateParams& params,
                               DWORD dwMethod, const std::u16string& wsUrl, std::u16string* pLocation) {
  DWORD dwLastResult = 0;
  return SendHTTPCommand(pHTTPClient, params, dwLastResult, dwMethod, wsUrl, pLocation);
}

}  // namespace ZuDeviceModel
