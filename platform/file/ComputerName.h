#pragma once
// The computer's name in its NetBIOS and DNS forms (the name itself is zu::WindowsComputerName()).
//
// Not built yet: fails with ERROR_CALL_NOT_IMPLEMENTED and returns FALSE.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

enum COMPUTER_NAME_FORMAT : int {
  ComputerNameNetBIOS = 0,
  ComputerNameDnsHostname,
  ComputerNameDnsDomain,
  ComputerNameDnsFullyQualified,
  ComputerNamePhysicalNetBIOS,
  ComputerNamePhysicalDnsHostname,
  ComputerNamePhysicalDnsDomain,
  ComputerNamePhysicalDnsFullyQualified,
  ComputerNameMax,
};

ZU_WINAPI BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT NameType, LPWSTR lpBuffer, LPDWORD nSize);
