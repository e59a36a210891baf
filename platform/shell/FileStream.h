#pragma once
// SHCreateStreamOnFileEx: an IStream over a file of the layer's file system (paths, share modes and errors as
// CreateFileW has them).
//
// grfMode: access STGM_READ, STGM_WRITE or STGM_READWRITE; share STGM_SHARE_* (none given: deny none); STGM_CREATE
// makes or replaces the file; without it (STGM_FAILIFTHERE) fCreate makes a new file and refuses an existing one
// (ERROR_FILE_EXISTS as an HRESULT), and without fCreate the file must exist. STGM_DELETEONRELEASE
// removes the file when the last reference goes. A template stream is not supported (E_INVALIDARG), nor is
// STGM_TRANSACTED (STG_E_INVALIDFLAG). Failures are HRESULT_FROM_WIN32 of the open's error.
//
// The stream writes through to the file: Commit flushes it; Revert does nothing; Stat reports the size, the mode
// and, unless STATFLAG_NONAME, the file's name (freed by the caller with CoTaskMemFree). Seeking before the start
// gives STG_E_INVALIDFUNCTION; region locks are not supported (STG_E_INVALIDFUNCTION), nor is Clone (E_NOTIMPL).
#include "platform/base/Export.h"
#include "platform/com/StorageMode.h"
#include "platform/com/Stream.h"

// The storage modes beyond access and exclusive sharing.
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FF);

ZU_WINAPI HRESULT SHCreateStreamOnFileEx(LPCWSTR pszFile, DWORD grfMode, DWORD dwAttributes, BOOL fCreate,
                                         IStream* pstmTemplate, IStream** ppstm);
