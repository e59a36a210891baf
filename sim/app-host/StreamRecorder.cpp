/*
 * Records a printer context's document as one growing stream: each call appends to writer_ and
 * returns, through Take, just the bytes added since the call before. The listener given to
 * InstallStreamRecorder is kept under g_lock and copied into each recorder as it is made, so a
 * later change does not reach existing recorders.
 */
#include "sim/app-host/StreamRecorder.h"

#include <mutex>

namespace zu::apphost {
namespace {

std::mutex g_lock;
StreamRecorder::EscapeListener g_onEscape;

std::shared_ptr<zu::gdi::SpoolRecorder> MakeRecorder() {
  std::lock_guard<std::mutex> guard(g_lock);
  return std::make_shared<StreamRecorder>(g_onEscape);
}

}  // namespace

std::vector<BYTE> StreamRecorder::Take() {
  const std::vector<BYTE>& all = writer_.Bytes();
  // With 100 bytes handed out and 140 written, this returns the last 40.
  std::vector<BYTE> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
  taken_ = all.size();
  return fresh;
}

std::vector<BYTE> StreamRecorder::StartDoc(std::u16string_view documentName) {
  writer_.DocumentName(documentName);
  return Take();
}

std::vector<BYTE> StreamRecorder::Escape(int escape, const void* input, size_t size) {
  if (onEscape_) onEscape_(escape, size);
  writer_.Escape(static_cast<uint32_t>(escape), input, size);
  return Take();
}

std::vector<BYTE> StreamRecorder::Page(const BYTE* imageFile, size_t size) {
  writer_.Page(std::vector<BYTE>(imageFile, imageFile + size));
  return Take();
}

std::vector<BYTE> StreamRecorder::EndDoc(bool aborted) {
  writer_.EndDoc(aborted ? zu::spooljob::kEndAborted : 0);
  return Take();
}

void InstallStreamRecorder(StreamRecorder::EscapeListener onEscape) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_onEscape = std::move(onEscape);
  }
  // Registered after the listener is stored, so recorders made from here on carry it.
  zu::gdi::SetSpoolRecorderFactory(&MakeRecorder);
}

}  // namespace zu::apphost
