#pragma once
// The output file of one conversion step: its name, the size of the output buffer to allocate, and a handle that
// this description closes. A copy does not take the handle over: only one description may close it.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

class CCorvoAiOIPOutput {
 public:
  CCorvoAiOIPOutput() = default;
  CCorvoAiOIPOutput(const CCorvoAiOIPOutput& other);
  CCorvoAiOIPOutput& operator=(const CCorvoAiOIPOutput& other);
  ~CCorvoAiOIPOutput();

  HRESULT put_FileName(std::u16string ws);
  HRESULT get_FileName(std::u16string& ws) const;

  DWORD m_nBufferSize = 4096;
  std::u16string m_strFileName;
  HANDLE m_hOutputFile = nullptr;
  ULONGLONG m_nReserved = 0;

 private:
  void CloseOutputFile();
};

}  // namespace ZuFax
