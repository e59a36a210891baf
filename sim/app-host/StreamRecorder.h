#pragma once
// The application host's spool recorder: a printer context's document as the spooled-document stream
// (sim/spooljob/SpoolStream.h), each call's record written into the job as it happens.
#include <functional>
#include <memory>

#include "platform/gdi/PrinterDC.h"
#include "sim/spooljob/SpoolStream.h"

namespace zu::apphost {

class StreamRecorder : public zu::gdi::SpoolRecorder {
 public:
  // `onEscape` hears every escape (code and input size), e.g. to print it.
  using EscapeListener = std::function<void(int escape, size_t size)>;
  explicit StreamRecorder(EscapeListener onEscape = nullptr) : onEscape_(std::move(onEscape)) {}

  std::vector<BYTE> StartDoc(std::u16string_view documentName) override;
  std::vector<BYTE> Escape(int escape, const void* input, size_t size) override;
  std::vector<BYTE> Page(const BYTE* imageFile, size_t size) override;
  std::vector<BYTE> EndDoc(bool aborted) override;

 private:
  std::vector<BYTE> Take();

  zu::spooljob::Writer writer_;
  size_t taken_ = 0;
  EscapeListener onEscape_;
};

// Makes every printer context of the process record its documents as streams; `onEscape` as above.
void InstallStreamRecorder(StreamRecorder::EscapeListener onEscape = nullptr);

}  // namespace zu::apphost
