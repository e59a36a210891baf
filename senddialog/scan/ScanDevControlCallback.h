#pragma once
// What the transfer asks of its caller: a stream for every page, whether to go on, and the end of each page.
#include "platform/com/Com.h"

namespace CorvoXS {

class IScanDevControlCallback {
 public:
  virtual ~IScanDevControlCallback() = default;
  // S_FALSE asks to cancel the transfer.
  virtual HRESULT OnProgress(DWORD percent) = 0;
  // The stream's one reference passes to the transfer; S_FALSE when the caller has cancelled.
  virtual HRESULT GetNextPageStream(IStream** out) = 0;
  // A page with data has been written and its stream released.
  virtual HRESULT OnPageDone() = 0;
};

}  // namespace CorvoXS
