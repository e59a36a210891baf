// The banded transfer of every page the open device delivers.
#include <algorithm>

#include "foundation/logging/Logging.h"
#include "senddialog/scan/WiaDataCallback.h"
#include "senddialog/scan/WiaInterfaceTable.h"
#include "senddialog/scan/WiaScanControl.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace CorvoXS {
namespace {

constexpr LONG kDefaultBuffer = 65536;
constexpr LONG kDefaultItemSize = 1310720;
constexpr LONG kMinPreviewBuffer = 16384;

}  // namespace

// Blocks until the transfer ends, and the caller's callbacks run inside this call, so the caller
// has to live until it returns. Every exit after QueryInterface has given a transfer must release
// it.
HRESULT CWiaScanControl::GetImages(IScanDevControlCallback* caller, bool doingPreview) {
  ZU_LOG_FUNCTION_ARGS(u"CWiaScanControl::GetImages", u"doingPreview = %d", doingPreview ? 1 : 0);
  if (!caller) return zuLog.SetResult(E_INVALIDARG);
  CTableRef<IWiaItem> item;
  CTableRef<IWiaPropertyStorage> storage;
  item.Fetch(kKeyScanItem, IID_IWiaItem);
  storage.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  if (!m_pDevMgr || !m_pWiaCurDevice || !item || !storage) return zuLog.SetResult(E_NOINTERFACE);

  IWiaDataTransfer* transfer = nullptr;
  HRESULT hr = item->QueryInterface(IID_IWiaDataTransfer, reinterpret_cast<void**>(&transfer));
  if (FAILED(hr) || !transfer) {
    ZU_LOG(ZuLogging::kLogError, u"QueryInterface(IWiaDataTransfer) failed. hr=0x%x", hr);
    return zuLog.SetResult(E_NOINTERFACE);
  }
  // Asks for delivery through a callback instead of a file. A refusal is only logged, and the
  // transfer is still tried.
  HRESULT tymed = WriteLongProperty(storage.get(), WIA_IPA_TYMED, TYMED_CALLBACK);
  if (tymed != S_OK) ZU_LOG(ZuLogging::kLogWarning, u"WIA_IPA_TYMED write hr=0x%x", tymed);

  GUID preferred = GUID_NULL;
  // The preferred format is needed even when another was requested, as it is the fallback if the
  // driver refuses that one.
  hr = ReadGuidProperty(storage.get(), WIA_IPA_PREFERRED_FORMAT, preferred);
  if (hr != S_OK) {
    ZU_LOG(ZuLogging::kLogError, u"WIA_IPA_PREFERRED_FORMAT read hr=0x%x", hr);
    transfer->Release();
    return zuLog.SetResult(hr);
  }
  bool requested = m_RequestedFormat != GUID_NULL;
  hr = WriteGuidProperty(storage.get(), WIA_IPA_FORMAT, requested ? m_RequestedFormat : preferred);
  if (hr != S_OK && requested && m_RequestedFormat != preferred) {
    // A format the driver refuses is forgotten: this and later transfers take the preferred one.
    m_RequestedFormat = GUID_NULL;
    hr = WriteGuidProperty(storage.get(), WIA_IPA_FORMAT, preferred);
  }
  if (hr != S_OK) {
    transfer->Release();
    return zuLog.SetResult(hr);
  }

  LONG buffer = kDefaultBuffer;
  if (ReadLongProperty(storage.get(), WIA_IPA_MIN_BUFFER_SIZE, buffer) != S_OK || buffer <= 0) buffer = kDefaultBuffer;
  if (doingPreview) {
    LONG itemSize = kDefaultItemSize;
    if (ReadLongProperty(storage.get(), WIA_IPA_ITEM_SIZE, itemSize) != S_OK) itemSize = kDefaultItemSize;
    // A preview aims at about 20 bands so that the picture grows in steps. An item of 200000 bytes
    // gives 10000, which is raised to 16384; an item size of 0 also ends at 16384.
    if (itemSize / 20 < buffer) buffer = itemSize / 20;
    buffer = std::max(buffer, kMinPreviewBuffer);
  }
  WIA_DATA_TRANSFER_INFO info{};
  info.ulSize = sizeof info;
  info.ulSection = 0;
  info.ulBufferSize = static_cast<ULONG>(buffer);
  info.bDoubleBuffer = FALSE;

  // The object starts at zero references, so this AddRef keeps it alive through the transfer and
  // the Release below gives that reference back.
  auto* callback = new CWiaDataCallback(caller, doingPreview);
  callback->AddRef();
  hr = transfer->idtGetBandedData(&info, callback);
  if (FAILED(hr)) ZU_LOG(ZuLogging::kLogError, u"pIWiaDataTransfer->idtGetBandedData failed");
  // After a complete feeder transfer the feeder's state replaces the result, and
  // CFaxScan::GetScanImage accepts only S_OK.
  if (hr == S_OK && (m_CurrentSource & FEEDER)) hr = IsADFSourceReady();
  callback->Release();
  transfer->Release();
  return zuLog.SetResult(hr);
}

}  // namespace CorvoXS
