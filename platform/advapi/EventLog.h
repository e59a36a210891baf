#pragma once
// The event log: opening a log and backing it up to a file.
//
// Not built yet: OpenEventLogW returns null, the others FALSE, all with ERROR_CALL_NOT_IMPLEMENTED.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

ZU_WINAPI HANDLE OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
ZU_WINAPI BOOL CloseEventLog(HANDLE hEventLog);
ZU_WINAPI BOOL BackupEventLogW(HANDLE hEventLog, LPCWSTR lpBackupFileName);
