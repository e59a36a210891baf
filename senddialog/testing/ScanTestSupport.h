#pragma once
// Fixture scanners, a recording caller and reference pages made in the test.
#include <atomic>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/wia/Wia.h"
#include "senddialog/scan/ScanDevControlCallback.h"

namespace scantest {

// Writes $ZU_ROOT/wia/devices/<name>/device.json and copies the pages (name in pages/ -> source file).
void WriteDevice(const std::string& name, const std::string& json,
                 const std::vector<std::pair<std::string, std::string>>& pages = {});
void ClearWia();
std::vector<std::string> LogLines(const std::string& containing = "");

// A memory stream that counts SetSize calls.
class RecordingStream final : public IStream {
 public:
  RecordingStream();
  ~RecordingStream();
  std::string Bytes();
  int setSizeCalls = 0;
  ULONGLONG firstSize = 0;
  bool committed = false;
  std::atomic<ULONG> refs{1};

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // the test owns it
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override { return inner_->Read(pv, cb, pcbRead); }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* w) override { return inner_->Write(pv, cb, w); }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER d, DWORD o, ULARGE_INTEGER* n) override { return inner_->Seek(d, o, n); }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* s, ULARGE_INTEGER cb, ULARGE_INTEGER* r, ULARGE_INTEGER* w) override {
    return inner_->CopyTo(s, cb, r, w);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override {
    committed = true;
    return inner_->Commit(flags);
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* s, DWORD f) override { return inner_->Stat(s, f); }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  IStream* inner_ = nullptr;
};

class RecordingCaller : public CorvoXS::IScanDevControlCallback {
 public:
  ~RecordingCaller() override;
  HRESULT OnProgress(DWORD percent) override;
  HRESULT GetNextPageStream(IStream** out) override;
  HRESULT OnPageDone() override {
    ++pagesDone;
    return S_OK;
  }
  DWORD cancelAt = 1000;  // OnProgress answers S_FALSE from this percentage on
  bool giveNoStream = false;
  int pagesDone = 0;
  std::vector<RecordingStream*> streams;
};

// A page of letter size at 300 dpi as a binary PPM ("Color"), PGM ("Gray") or PBM ("Lineart"), made once per
// process; empty for any other mode.
std::string ReferencePage(const std::string& mode);
// What `compare -metric AE` prints for two images (after cropping/extending `ref` to the page's size, white).
std::string CompareAe(const std::string& ref, const std::string& pageBmp, int width, int height);
std::string WriteTemp(const std::string& name, const std::string& bytes);

}  // namespace scantest
