#pragma once
// Brackets a progress display: the first owner to begin holds it until it ends it.
#include "platform/base/WinTypes.h"

namespace ZuBusinessLogic {

class IProgressLifeTime {
 public:
  virtual void BeginProgress(ULONG_PTR owner, DWORD dwValue) = 0;
  virtual void EndProgress(ULONG_PTR owner) = 0;

 protected:
  ~IProgressLifeTime() = default;
};

}  // namespace ZuBusinessLogic
