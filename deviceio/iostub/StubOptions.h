#pragma once
// What a test sets and inspects on the stub connection: forced failures, answers, the bytes exchanged.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuTest {

// Request method indices of the answer maps.
constexpr DWORD kStubGet = 0;
constexpr DWORD kStubPut = 1;
constexpr DWORD kStubPost = 2;
constexpr DWORD kStubDelete = 3;

struct SStubOptions {
  bool bForceOpenFail = false;
  bool bForceReadFail = false;
  bool bForceWriteFail = false;
  bool bForceCloseFail = false;
  DWORD ulWriteErrorCode = 0x83E8F4FF;
  bool bIsOpenResult = false;
  bool bForceInitializeFail = false;
  bool bIsHTTPCapableResult = false;
  bool bForceNavigateFail = false;
  bool bFileIncludesHeader = true;
  bool bSegmentedResponse = false;
};

class IStubOptions {
 public:
  virtual ~IStubOptions() = default;
  virtual SStubOptions* GetOptions() = 0;
  // Null clears host and port, as does an address that does not split.
  virtual void SetAddress(LPCWSTR pszAddress) = 0;
  virtual void ForceOpenFail(bool bForce) = 0;
  virtual void ForceCloseFail(bool bForce) = 0;
  virtual void ForceReadFail(bool bForce) = 0;
  // Also resets the write error code to 0x83E8F4FF.
  virtual void ForceWriteFail(bool bForce) = 0;
  // Clears the queued answers.
  virtual void SetIsOpenResult(bool bResult) = 0;
  virtual void AddSegmentSize(DWORD ulSize) = 0;
  virtual void ForceRandomSegmentedResponse(bool bSegmented) = 0;
  virtual void SetFileIncludesHeader(bool bIncludes) = 0;
  // Forced failures, fixed answers and segmented mode off, segment sizes emptied, state closed; the header
  // setting stays.
  virtual void ResetTestVars() = 0;
  // The request header, terminated with a zero byte at its length.
  virtual const char* GetRequest() = 0;
  // The request body: the bytes after the header.
  virtual const unsigned char* GetContent() = 0;
  virtual const unsigned char* GetResponse() = 0;
  virtual DWORD GetResponseLen() = 0;
  virtual DWORD GetState() = 0;
  // The test-data folder; false for null.
  virtual bool SetResponseFilePath(LPCWSTR pszPath) = 0;
  virtual LPCWSTR GetResponseFilePath() = 0;
  // That URI's queue becomes this one file.
  virtual void SetUriToFileMapEntry(DWORD ulMethod, LPCWSTR pszURI, LPCWSTR pszFile) = 0;
};

}  // namespace ZuTest
