#pragma once
// The records of a fax sent from the computer over the device's XML interface: what the job document and each
// page-configuration document carry, and the job's status as the device reports it.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

// The job document's input. Texts are written as they stand; TTI control and driver type are schema tokens.
struct DovecastJobInfo {
  std::u16string m_wsFaxNumber;
  DWORD m_nNumPages = 0;
  std::u16string m_wsTTIControl = u"TTI_Off";
  std::u16string m_wsUserName;
  std::u16string m_wsUserDomain;
  std::u16string m_wsMachineName;
  std::u16string m_wsApplication;
  std::u16string m_wsFileName;
  std::u16string m_wsDriverType;
};

// One page's configuration, sent before the page's image.
struct FaxPageConfig {
  DWORD m_nPageNumber = 0;  // 1 for the first page
  DWORD m_nHeight = 0;      // lines
  DWORD m_nWidth = 0;       // pixels
  std::u16string m_wsColorMode;    // "BW" or "Color"
  std::u16string m_wsCompression;  // "mh", "mmr" or "jpeg"
  DWORD m_nHorizontalDPI = 0;
  DWORD m_nVerticalDPI = 0;
};

// The status child of a fax job from the computer. Enumerated values count from 1 in schema order, 0 for none.
struct DovecastJobStatus {
  // Not filled by this system; kept so that the record keeps its shape.
  std::u16string m_wsText1;
  std::u16string m_wsText2;
  std::u16string m_wsText3;
  std::u16string m_wsText4;
  std::u16string m_wsStationName;
  std::u16string m_wsLocalPhoneNumber;
  DWORD m_nLogSequenceNumber = 0;
  DWORD m_nMachineStatus = 0;  // FaxTxMachineStatus
  DWORD m_nErrorStatus = 0;    // FaxTxErrorStatus
  DWORD m_nPageNumber = 0;
  DWORD m_nPageState = 0;      // PageState
  std::u16string m_wsResourceURI;  // where the next page configuration and image go
};

}  // namespace ZuDeviceModel
