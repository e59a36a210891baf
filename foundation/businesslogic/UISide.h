#pragma once
// The user-interface library's side of the split, and its two exports. Header-only: the library implements it
// without linking us.
#include <cstdarg>

#include "foundation/businesslogic/EXESide.h"
#include "foundation/businesslogic/UIFeatures.h"

namespace ZuBusinessLogic {

class IUISide {
 public:
  virtual ~IUISide() = default;
  // A progress display begins, with the value its owner passed; and ends.
  virtual void BeginProgress(DWORD dwValue) = 0;
  virtual void EndProgress() = 0;
  // 0: the start-up (or long operation) may begin.
  virtual DWORD BeginStartup() = 0;
  virtual DWORD EndStartup() = 0;
  // The meaning of the identifiers and of the argument lists belongs to each application.
  virtual DWORD Call(const IUIFeatures* pFeatures, DWORD dwId, va_list args) = 0;
  virtual DWORD Notify(DWORD dwAction, va_list args) = 0;
  // True to continue, false to cancel the operation.
  virtual bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) = 0;
};

// The exports, found by the names "CreateUIInstance" and "DestroyUIInstance".
using PFN_CreateUIInstance = IUISide* (*)(IEXESide* pEXESide);
using PFN_DestroyUIInstance = void (*)(IUISide* pUISide);

}  // namespace ZuBusinessLogic
