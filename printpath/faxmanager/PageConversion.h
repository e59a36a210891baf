#pragma once
// What the page store needs from the page conversion: turning every page of the store into the file the device
// receives. The conversion keeps its own working state (tone table, header description, transform chain, output
// description and buffer) and gives it up in Cleanup.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

class CFaxImagePipe;

class IPageConversion {
 public:
  virtual ~IPageConversion() = default;

  // Converts the store's pages in list order, reading each record through GetListOfPageIDs / GetFaxPage and
  // storing it back with SaveFaxPage, so that each record ends naming its newest file. Called only for a store
  // that holds pages. 0, or the first failing step's code.
  virtual HRESULT ConvertSourceFaxPages(CFaxImagePipe& store, const std::u16string& wsPrinterName,
                                        const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber) = 0;
  // Drops a transform chain and an output buffer left behind by a failure.
  virtual void Cleanup() = 0;
};

}  // namespace ZuFax
