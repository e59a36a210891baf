#pragma once
// The name of the user the process runs as: the Linux account, presented as a local Windows account of this
// computer ("COMPUTER\user").
#include "platform/base/WinTypes.h"

enum EXTENDED_NAME_FORMAT : int {
  NameUnknown = 0,
  NameFullyQualifiedDN = 1,
  NameSamCompatible = 2,
  NameDisplay = 3,
  NameUniqueId = 6,
  NameCanonical = 7,
  NameUserPrincipal = 8,
  NameCanonicalEx = 9,
  NameServicePrincipal = 10,
  NameDnsDomain = 12,
  NameGivenName = 13,
  NameSurname = 14,
};

// nSize: characters of the buffer; on success the characters written with the terminator; on 122 the size needed.
ZU_WINAPI BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);

// Only NameSamCompatible has an answer for a local account; the formats that need a domain fail with 1332.
// nSize: on success the characters written without the terminator; on 234 the size needed with it.
ZU_WINAPI BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize);
