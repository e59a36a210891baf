/*
 * Gives client code the constants, structures and pure virtual interfaces with which it drives a
 * scanner through COM; nothing here has a body. Control runs from IWiaDevMgr, whose enumerator
 * yields a property storage per device, to CreateDevice, which turns a device id into a root
 * IWiaItem with child items below it. Settings are read and written on an item through
 * IWiaPropertyStorage, and IWiaDataTransfer then delivers the image through the client's own
 * IWiaDataCallback. Settings therefore have to be written before the transfer starts. Numeric
 * values, structure layouts and the order of virtual methods form a binary contract, so none of
 * them can be changed freely.
 */
#pragma once
// Windows Image Acquisition 1.0: the device manager, items, property storages and the banded transfer, as far as
// the scanner control uses them. Declared from public knowledge of the API; the layer answers CLSID_WiaDevMgr's
// local-server request with the fixture stand-in of WiaStandIn.h.
#include "platform/com/Com.h"
#include "platform/com/PropVariant.h"

using PROPID = ULONG;

// PRSPEC_LPWSTR and PRSPEC_PROPID are the values of PROPSPEC::ulKind and say which union member is
// valid.
constexpr ULONG PRSPEC_LPWSTR = 0;
constexpr ULONG PRSPEC_PROPID = 1;

// Names one property for a storage call. ulKind must be set together with the union: with
// PRSPEC_PROPID the callee reads propid, and a mismatch would make it take a number for a string
// pointer or the reverse.
struct PROPSPEC {
  ULONG ulKind;
  union {
    PROPID propid;
    LPOLESTR lpwstr;
  };
};

// These types appear in the signatures below only as pointers, so an incomplete declaration is
// enough here.
struct STATPROPSTG;
struct STATPROPSETSTG;
struct IEnumSTATPROPSTG;

// GUIDs of the interfaces and classes.
DEFINE_GUID(CLSID_WiaDevMgr, 0xa1f4e726, 0x8cf1, 0x11d1, 0xbf, 0x92, 0x00, 0x60, 0x08, 0x1e, 0xd8, 0x11);
DEFINE_GUID(IID_IWiaDevMgr, 0x5eb2502a, 0x8cf1, 0x11d1, 0xbf, 0x92, 0x00, 0x60, 0x08, 0x1e, 0xd8, 0x11);
DEFINE_GUID(IID_IEnumWIA_DEV_INFO, 0x5e38b83c, 0x8cf1, 0x11d1, 0xbf, 0x92, 0x00, 0x60, 0x08, 0x1e, 0xd8, 0x11);
DEFINE_GUID(IID_IWiaItem, 0x4db1ad10, 0x3391, 0x11d2, 0x9a, 0x33, 0x00, 0xc0, 0x4f, 0xa3, 0x61, 0x45);
DEFINE_GUID(IID_IEnumWiaItem, 0x5e8383fc, 0x3391, 0x11d2, 0x9a, 0x33, 0x00, 0xc0, 0x4f, 0xa3, 0x61, 0x45);
DEFINE_GUID(IID_IWiaPropertyStorage, 0x98b5e8a0, 0x29cc, 0x491a, 0xaa, 0xc0, 0xe6, 0xdb, 0x4f, 0xdc, 0xce, 0xb6);
DEFINE_GUID(IID_IWiaDataTransfer, 0xa6cef998, 0xa5b0, 0x11d2, 0xa0, 0x8f, 0x00, 0xc0, 0x4f, 0x72, 0xdc, 0x3c);
DEFINE_GUID(IID_IWiaDataCallback, 0xa558a866, 0xa5b0, 0x11d2, 0xa0, 0x8f, 0x00, 0xc0, 0x4f, 0x72, 0xdc, 0x3c);
DEFINE_GUID(IID_IEnumWIA_FORMAT_INFO, 0x81befc5b, 0x656d, 0x44f1, 0xb2, 0x4c, 0xd4, 0x1d, 0x51, 0xb4, 0xdc, 0x81);

// Transfer formats.
DEFINE_GUID(WiaImgFmt_MEMORYBMP, 0xb96b3caa, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
// Unlike this format, WiaImgFmt_MEMORYBMP carries no BITMAPFILEHEADER: its data begins with the
// bitmap info header, so a client that wants a .bmp file from it has to write the file header
// itself.
DEFINE_GUID(WiaImgFmt_BMP, 0xb96b3cab, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(WiaImgFmt_JPEG, 0xb96b3cae, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(WiaImgFmt_PNG, 0xb96b3caf, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(WiaImgFmt_TIFF, 0xb96b3cb1, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);

// Device information properties.
constexpr PROPID WIA_DIP_DEV_ID = 2;
constexpr PROPID WIA_DIP_VEND_DESC = 3;
constexpr PROPID WIA_DIP_DEV_DESC = 4;
// The high word holds the StiDeviceType value and the low word a subtype, so compare after a
// shift: 0x00010001 >> 16 is 1, StiDeviceTypeScanner.
constexpr PROPID WIA_DIP_DEV_TYPE = 5;
constexpr PROPID WIA_DIP_PORT_NAME = 6;
constexpr PROPID WIA_DIP_DEV_NAME = 7;

// Device (root item) properties.
constexpr PROPID WIA_DPS_FIRST = 3074;
// Bed and sheet sizes are in thousandths of an inch, while the item extents are in pixels. A width
// of 8500 is 8.5 inches, which at 300 dpi gives an extent of 8500 * 300 / 1000 = 2550.
constexpr PROPID WIA_DPS_HORIZONTAL_BED_SIZE = 3074;
constexpr PROPID WIA_DPS_VERTICAL_BED_SIZE = 3075;
constexpr PROPID WIA_DPS_HORIZONTAL_SHEET_FEED_SIZE = 3076;
constexpr PROPID WIA_DPS_VERTICAL_SHEET_FEED_SIZE = 3077;
constexpr PROPID WIA_DPS_SHEET_FEED_REGISTRATION = 3078;
// Capabilities, status and select are separate bit masks with their own constants (FEED,
// FEED_READY, FEEDER); the first two describe the device, and the third is what a client writes to
// choose the paper source.
constexpr PROPID WIA_DPS_DOCUMENT_HANDLING_CAPABILITIES = 3086;
constexpr PROPID WIA_DPS_DOCUMENT_HANDLING_STATUS = 3087;
constexpr PROPID WIA_DPS_DOCUMENT_HANDLING_SELECT = 3088;
constexpr PROPID WIA_DPS_OPTICAL_XRES = 3090;
constexpr PROPID WIA_DPS_OPTICAL_YRES = 3091;
// Counts the pages to take from the feeder; 0 asks for pages until the feeder is empty.
constexpr PROPID WIA_DPS_PAGES = 3096;
constexpr PROPID WIA_DPS_MIN_HORIZONTAL_SHEET_FEED_SIZE = 3104;
constexpr PROPID WIA_DPS_MIN_VERTICAL_SHEET_FEED_SIZE = 3105;

// Item properties.
constexpr PROPID WIA_IPA_FIRST = 4098;
constexpr PROPID WIA_IPA_DATATYPE = 4103;
constexpr PROPID WIA_IPA_PREFERRED_FORMAT = 4105;
constexpr PROPID WIA_IPA_FORMAT = 4106;
constexpr PROPID WIA_IPA_TYMED = 4108;
constexpr PROPID WIA_IPA_PIXELS_PER_LINE = 4112;
// A bitmap row is padded to a multiple of four bytes, so this can exceed the pixel data: 2550
// pixels at 24 bits take 7650 bytes, and the row takes 7652. Use it, not the pixel count, to step
// from row to row.
constexpr PROPID WIA_IPA_BYTES_PER_LINE = 4113;
constexpr PROPID WIA_IPA_NUMBER_OF_LINES = 4114;
constexpr PROPID WIA_IPA_ITEM_SIZE = 4116;
// Lower bound for the buffer size a client asks for in WIA_DATA_TRANSFER_INFO::ulBufferSize.
constexpr PROPID WIA_IPA_MIN_BUFFER_SIZE = 4118;
constexpr PROPID WIA_IPS_XRES = 6147;
constexpr PROPID WIA_IPS_YRES = 6148;
// Position and extent count pixels at the current resolution, so write WIA_IPS_XRES and
// WIA_IPS_YRES first: an extent of 2550 covers 8.5 inches at 300 dpi but 4.25 inches at 600.
constexpr PROPID WIA_IPS_XPOS = 6149;
constexpr PROPID WIA_IPS_YPOS = 6150;
constexpr PROPID WIA_IPS_XEXTENT = 6151;
constexpr PROPID WIA_IPS_YEXTENT = 6152;
constexpr PROPID WIA_IPS_THRESHOLD = 6159;

// Vendor-defined properties are numbered from these two bases, for the device and for its items,
// which keeps them clear of the standard ids above.
constexpr PROPID WIA_PRIVATE_DEVPROP = 38914;
constexpr PROPID WIA_PRIVATE_ITEMPROP = 71682;

// Property attribute flags and the layout of their valid values.
constexpr ULONG WIA_PROP_READ = 0x1;
constexpr ULONG WIA_PROP_WRITE = 0x2;
constexpr ULONG WIA_PROP_RW = WIA_PROP_READ | WIA_PROP_WRITE;
// The NONE, RANGE, LIST and FLAG bits tell how to read the PROPVARIANT that GetPropertyAttributes
// returns beside the flags. They are combined with the access bits, so test them with a mask: a
// writable range is 0x13, not 0x10.
constexpr ULONG WIA_PROP_NONE = 0x8;
constexpr ULONG WIA_PROP_RANGE = 0x10;
constexpr ULONG WIA_PROP_LIST = 0x20;
constexpr ULONG WIA_PROP_FLAG = 0x40;
// Indexes into the vector of valid values of a WIA_PROP_RANGE property; for example {75, 150, 600,
// 25} means 75 to 600 in steps of 25, with 150 nominal.
constexpr int WIA_RANGE_MIN = 0, WIA_RANGE_NOM = 1, WIA_RANGE_MAX = 2, WIA_RANGE_STEP = 3;
// In a list the permitted values start at index 2, so a vector of five elements offers three
// values, at indexes 2, 3 and 4.
constexpr int WIA_LIST_COUNT = 0, WIA_LIST_NOM = 1, WIA_LIST_VALUES = 2;
// For a flag property the second element is one mask of the valid bits, not the start of a list.
constexpr int WIA_FLAG_NOM = 0, WIA_FLAG_VALUES = 1;

// Document handling.
constexpr LONG FEEDER = 0x1;
// The select values combine: scanning both sides from the feeder is FEEDER | DUPLEX, 0x5.
constexpr LONG FLATBED = 0x2;
constexpr LONG DUPLEX = 0x4;
constexpr LONG FEED = 0x1;  // capabilities
constexpr LONG FLAT = 0x2;
constexpr LONG DUP = 0x4;
constexpr LONG FEED_READY = 0x1;  // status
constexpr LONG FLAT_READY = 0x2;
// A status bit beside the ready bits, so a status of 0x21 reports FEED_READY and a jam together;
// testing FEED_READY alone would miss the jam.
constexpr LONG PAPER_JAM = 0x20;

constexpr LONG WIA_DATA_THRESHOLD = 0;
constexpr LONG WIA_DATA_DITHER = 1;
constexpr LONG WIA_DATA_GRAYSCALE = 2;
constexpr LONG WIA_DATA_COLOR = 3;

// Value for WIA_IPA_TYMED that selects delivery through a callback, as idtGetBandedData needs. It
// lies above the OLE TYMED bits, whose highest is 64.
constexpr LONG TYMED_CALLBACK = 128;
constexpr LONG WIA_DEVINFO_ENUM_LOCAL = 0x10;
// Compared with the high word of WIA_DIP_DEV_TYPE, hence WORD.
constexpr WORD StiDeviceTypeScanner = 1;
constexpr WORD StiDeviceTypeDigitalCamera = 2;

// Messages of the banded transfer.
constexpr LONG IT_MSG_DATA_HEADER = 1;
// Here pbBuffer holds lLength bytes of image data belonging at lOffset, whereas for
// IT_MSG_DATA_HEADER it points to a WIA_DATA_CALLBACK_HEADER; check lMessage before interpreting
// the buffer.
constexpr LONG IT_MSG_DATA = 2;
constexpr LONG IT_MSG_STATUS = 3;
constexpr LONG IT_MSG_TERMINATION = 4;
// Marks the boundary between pages of one transfer, so a receiver finishes the current image here
// and starts the next.
constexpr LONG IT_MSG_NEW_PAGE = 5;
// The IT_STATUS values arrive in the callback's lStatus argument, not in lMessage.
constexpr LONG IT_STATUS_TRANSFER_FROM_DEVICE = 1;
constexpr LONG IT_STATUS_PROCESSING_DATA = 2;
constexpr LONG IT_STATUS_TRANSFER_TO_CLIENT = 4;

// The literals do not fit a signed 32-bit integer, hence the casts. The top bit makes the results
// negative, which is what FAILED() tests.
constexpr HRESULT WIA_ERROR_GENERAL_ERROR = static_cast<HRESULT>(0x80210001);
constexpr HRESULT WIA_ERROR_PAPER_JAM = static_cast<HRESULT>(0x80210002);
// When a feeder is scanned page after page, this code can simply mean that the stack is finished,
// so a loop has to tell it from a real failure.
constexpr HRESULT WIA_ERROR_PAPER_EMPTY = static_cast<HRESULT>(0x80210003);
constexpr HRESULT WIA_ERROR_OFFLINE = static_cast<HRESULT>(0x80210005);
constexpr HRESULT WIA_ERROR_BUSY = static_cast<HRESULT>(0x80210006);
constexpr HRESULT WIA_ERROR_DEVICE_COMMUNICATION = static_cast<HRESULT>(0x8021000A);

// Request passed to idtGetBandedData. The caller sets ulSize to the size of the structure and
// leaves the reserved fields zero.
struct WIA_DATA_TRANSFER_INFO {
  ULONG ulSize;
  ULONG ulSection;
  ULONG ulBufferSize;
  // With two buffers the device can fill one while the callback still works on the other.
  BOOL bDoubleBuffer;
  ULONG ulReserved1;
  ULONG ulReserved2;
  ULONG ulReserved3;
};
// Seven four-byte fields make 28 bytes. The check stops the build if ULONG takes the eight bytes
// that a native long has on some 64-bit platforms.
static_assert(sizeof(WIA_DATA_TRANSFER_INFO) == 28);
using PWIA_DATA_TRANSFER_INFO = WIA_DATA_TRANSFER_INFO*;

struct WIA_DATA_CALLBACK_HEADER {
  LONG lSize;
  GUID guidFormatID;
  LONG lBufferSize;
  LONG lPageCount;
};
// 4 + 16 + 4 + 4 = 28: the GUID needs only four-byte alignment, so no padding may follow lSize.
static_assert(sizeof(WIA_DATA_CALLBACK_HEADER) == 28);

struct WIA_FORMAT_INFO {
  GUID guidFormatID;
  LONG lTymed;
};

struct WIA_EXTENDED_TRANSFER_INFO;
struct STGMEDIUM;

// Calls go through the position in the virtual table, so methods must not be reordered, inserted
// or dropped, even unused ones; this holds for the other interfaces too. ReadMultiple is slot 3,
// after the three of IUnknown, and GetPropertyAttributes is slot 15.
struct IWiaPropertyStorage : IUnknown {
  // S_FALSE when none of the properties exists (their values VT_EMPTY).
  virtual HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) = 0;
  // propidNameFirst is the lowest id the storage may assign to a property that is given by name
  // and does not exist yet; WIA_DPS_FIRST and WIA_IPA_FIRST serve as such bases.
  virtual HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[],
                                                  const PROPVARIANT rgpropvar[], PROPID propidNameFirst) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG cpspec, const PROPSPEC rgpspec[]) = 0;
  // The returned strings are allocated by the callee, and the caller frees them with
  // CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG cpropid, const PROPID rgpropid[], LPOLESTR rglpwstrName[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG cpropid, const PROPID rgpropid[],
                                                       const LPOLESTR rglpwstrName[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG cpropid, const PROPID rgpropid[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME* pctime, const FILETIME* patime, const FILETIME* pmtime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG* pstatpsstg) = 0;
  // S_FALSE when none of the properties exists.
  virtual HRESULT STDMETHODCALLTYPE GetPropertyAttributes(ULONG cpspec, PROPSPEC rgpspec[], ULONG rgflags[],
                                                          PROPVARIANT rgpropvar[]) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* pulNumProps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyStream(GUID* pCompatibilityId, IStream** ppIStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPropertyStream(GUID* pCompatibilityId, IStream* pIStream) = 0;
};

// IEnumWiaItem and IWiaItem mention each other, so one has to be declared ahead.
struct IWiaItem;

// Next hands out counted references that the caller must release. It returns S_FALSE when it
// delivers fewer items than requested, which SUCCEEDED() does not tell from a full result.
struct IEnumWiaItem : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, IWiaItem** ppIWiaItem, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumWiaItem** ppIEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* celt) = 0;
};

// A node of the device's tree, the root standing for the device itself. Properties and image data
// are not reached through these methods but by QueryInterface for IWiaPropertyStorage and
// IWiaDataTransfer.
struct IWiaItem : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetItemType(LONG* pItemType) = 0;
  virtual HRESULT STDMETHODCALLTYPE AnalyzeItem(LONG lFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumChildItems(IEnumWiaItem** ppIEnumWiaItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteItem(LONG lFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateChildItem(LONG lFlags, BSTR bstrItemName, BSTR bstrFullItemName,
                                                    IWiaItem** ppIWiaItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumRegisterEventInfo(LONG lFlags, const GUID* pEventGUID, void** ppIEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindItemByName(LONG lFlags, BSTR bstrFullItemName, IWiaItem** ppIWiaItem) = 0;
  // The result is an allocated array of item pointers, plItemCount long: the caller releases the
  // items and then frees the array with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE DeviceDlg(HWND hwndParent, LONG lFlags, LONG lIntent, LONG* plItemCount,
                                              IWiaItem*** ppIWiaItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceCommand(LONG lFlags, const GUID* pCmdGUID, IWiaItem** pIWiaItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootItem(IWiaItem** ppIWiaItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDeviceCapabilities(LONG lFlags, void** ppIEnumWIA_DEV_CAPS) = 0;
  virtual HRESULT STDMETHODCALLTYPE DumpItemData(BSTR* bstrData) = 0;
  virtual HRESULT STDMETHODCALLTYPE DumpDrvItemData(BSTR* bstrData) = 0;
  virtual HRESULT STDMETHODCALLTYPE DumpTreeItemData(BSTR* bstrData) = 0;
  virtual HRESULT STDMETHODCALLTYPE Diagnostic(ULONG ulSize, BYTE* pBuffer) = 0;
};

// Yields property storages rather than items, so a client can read names and ids and choose a
// device before opening one with CreateDevice.
struct IEnumWIA_DEV_INFO : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, IWiaPropertyStorage** rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumWIA_DEV_INFO** ppIEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* celt) = 0;
};

struct IWiaDevMgr : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumDeviceInfo(LONG lFlag, IEnumWIA_DEV_INFO** ppIEnum) = 0;
  // Takes the WIA_DIP_DEV_ID string of an enumerated device, as a true BSTR, and returns the root
  // item.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(BSTR bstrDeviceID, IWiaItem** ppWiaItemRoot) = 0;
  // Cancelling the dialog gives S_FALSE, a success code, so test for S_OK before using the
  // outputs.
  virtual HRESULT STDMETHODCALLTYPE SelectDeviceDlg(HWND hwndParent, LONG lDeviceType, LONG lFlags,
                                                    BSTR* pbstrDeviceID, IWiaItem** ppItemRoot) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectDeviceDlgID(HWND hwndParent, LONG lDeviceType, LONG lFlags,
                                                      BSTR* pbstrDeviceID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImageDlg(HWND hwndParent, LONG lDeviceType, LONG lFlags, LONG lIntent,
                                                IWiaItem* pItemRoot, BSTR bstrFilename, GUID* pguidFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterEventCallbackProgram(LONG lFlags, BSTR bstrDeviceID,
                                                                 const GUID* pEventGUID, BSTR bstrCommandline,
                                                                 BSTR bstrName, BSTR bstrDescription,
                                                                 BSTR bstrIcon) = 0;
  // The registration lasts as long as the object returned in pEventObject is held; releasing it
  // ends the callbacks.
  virtual HRESULT STDMETHODCALLTYPE RegisterEventCallbackInterface(LONG lFlags, BSTR bstrDeviceID,
                                                                   const GUID* pEventGUID, IUnknown* pIWiaEventCallback,
                                                                   IUnknown** pEventObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterEventCallbackCLSID(LONG lFlags, BSTR bstrDeviceID, const GUID* pEventGUID,
                                                               const GUID* pClsID, BSTR bstrName,
                                                               BSTR bstrDescription, BSTR bstrIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDeviceDlg(HWND hwndParent, LONG lFlags) = 0;
};

// Implemented by the client and called during idtGetBandedData. The buffer is lent for the
// duration of the call, so data needed later must be copied. Returning S_FALSE cancels the
// transfer, so a handler has to return S_OK even for messages it ignores.
struct IWiaDataCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BandedDataCallback(LONG lMessage, LONG lStatus, LONG lPercentComplete,
                                                       LONG lOffset, LONG lLength, LONG lReserved, LONG lResLength,
                                                       BYTE* pbBuffer) = 0;
};

struct IEnumWIA_FORMAT_INFO : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, WIA_FORMAT_INFO* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumWIA_FORMAT_INFO** ppIEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* pcelt) = 0;
};

struct IWiaDataTransfer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE idtGetData(STGMEDIUM* pMedium, IWiaDataCallback* pIWiaDataCallback) = 0;
  // Returns when the transfer has ended, so the callbacks arrive before the result does, and data
  // already received may belong to a transfer that then fails.
  virtual HRESULT STDMETHODCALLTYPE idtGetBandedData(PWIA_DATA_TRANSFER_INFO pWiaDataTransInfo,
                                                     IWiaDataCallback* pIWiaDataCallback) = 0;
  // Asks whether a pair of format and TYMED is supported without starting a transfer.
  virtual HRESULT STDMETHODCALLTYPE idtQueryGetData(WIA_FORMAT_INFO* pfe) = 0;
  virtual HRESULT STDMETHODCALLTYPE idtEnumWIA_FORMAT_INFO(IEnumWIA_FORMAT_INFO** ppEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE idtGetExtendedTransferInfo(WIA_EXTENDED_TRANSFER_INFO* pExtendedTransferInfo) = 0;
};
