#pragma once
// What a user-interface library sees of the application's EXE side. Applications extend it with their own
// operations. Header-only: the library calls it through its table and links nothing of ours.
#include <string>

#include "foundation/businesslogic/Command.h"

namespace ZuBusinessLogic {

class IEXESide : public CCommandInvoker {
 public:
  ~IEXESide() override = default;
  // The text given to LoadUI (the printer name for the send dialog).
  virtual const std::u16string& GetName() = 0;
  // The value of the option "app" of the application's command line, empty without one.
  virtual const std::u16string& GetAppName() = 0;
};

}  // namespace ZuBusinessLogic
