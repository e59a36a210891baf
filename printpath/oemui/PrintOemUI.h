/*
 * Declares the binary contract between the driver's host and the user-interface plug-in. The host
 * calls the plug-in by vtable slot, and both sides find record fields by offset, so neither the
 * virtual methods nor the fields may be reordered, removed or resized. Requests and answers often
 * share a record: the host fills in a reason or an item list, and the plug-in writes its result or
 * changed flags back into the same memory.
 */
#pragma once
// The driver core's user-interface plug-in interfaces and the structures they carry, written from their published
// contracts: IPrintOemUI and IPrintOemUI2 in slot order, the helper interface the host publishes,
// the common property-sheet records, and the document-event codes and filter.
// The parts both plug-ins share (IPrintOemCommon, the DEVMODE record, the GetInfo and DevMode modes, the plug-in
// classes) are the rendering plug-in's declarations.
#include "platform/com/Unknown.h"
#include "platform/spooler/SpoolerTypes.h"
#include "printpath/plugin/PrintOemInterfaces.h"

// OemUI.cpp uses the two identifiers in opposite directions: it answers to the first in its own
// QueryInterface and asks the host's object for the second.
DEFINE_GUID(IID_IPrintOemUI2, 0x292515F9, 0xB54B, 0x489B, 0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E);
DEFINE_GUID(IID_IPrintOemDriverUI, 0x92B05D50, 0x78BC, 0x11D1, 0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8);

struct OEMUIOBJ {
  DWORD cbSize;
  PVOID pOemUIProcs;
};
using POEMUIOBJ = OEMUIOBJ*;

// A common property-sheet option item.
struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  // A set of OPTIF_ bits; change single bits and leave the others as the driver set them.
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  LONG_PTR Sel;
  PVOID pExtChkBox;
  PVOID pOptType;
  DWORD HelpIndex;
  // Says which public setting the item edits; CommonUIProp compares it with the DMPUB_ values to
  // find the items to hide.
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  PVOID pOIExt;
  ULONG_PTR dwReserved[3];
};
// Items lie in an array, so a wrong size would misplace every item after the first. With 8-byte
// pointers the fields up to Flags take 8 bytes, the five pointer-sized ones reach 40, HelpIndex to
// wReserved reach 48, pOIExt 56 and the three reserved values 80, while alignment adds nothing.
static_assert(sizeof(OPTITEM) == 88);
using POPTITEM = OPTITEM*;

constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr BYTE DMPUB_COLOR = 6;
constexpr BYTE DMPUB_ICMMETHOD = 10;
constexpr BYTE DMPUB_ICMINTENT = 11;
constexpr DWORD OEMCUIP_DOCPROP = 1;
constexpr DWORD OEMCUIP_PRNPROP = 2;

struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  LPWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  // The driver's own items, cDrvOptItems of them. CommonUIProp edits them in place and takes a
  // null pointer to mean there are none.
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  PVOID OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  // Decides what the lParam passed beside the record points to: a PROPSHEETUI_INFO_HEADER for
  // GET_INFO_HEADER, a SETRESULT_INFO for SET_RESULT.
  WORD Reason;
  HANDLE hComPropSheet;
  PVOID pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  // Written by the plug-in before it returns S_OK.
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HANDLE hInst;
  ULONG_PTR IconID;
};

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  // Signed here but unsigned in PROPSHEETUI_INFO, so PropertySheets casts it; the bits stay the
  // same.
  LRESULT Result;
};

constexpr ULONG QCP_DEVICEPROFILE = 0;
constexpr DWORD QCP_PROFILEDISK = 2;

// Document events (DrvDocumentEvent's iEsc) and the answer.
constexpr INT DOCUMENTEVENT_CREATEDCPRE = 1;
// A POST event comes after GDI has carried out the operation. The numbers do not follow a
// document's course: the start of a document is 13, its end 12.
constexpr INT DOCUMENTEVENT_RESETDCPOST = 4;
constexpr INT DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr INT DOCUMENTEVENT_STARTDOCPOST = 13;
constexpr INT DOCUMENTEVENT_QUERYFILTER = 14;
constexpr INT DOCUMENTEVENT_SUCCESS = 1;

// A header followed by a variable number of event codes. The declared array holds only the first,
// so sizeof gives 20 bytes, while a filter with room for 3 codes takes 16 + 3 * 4 = 28.
struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
using PDOCEVENT_FILTER = DOCEVENT_FILTER*;

// Declares no methods of its own, so only those of IUnknown can be called through it; that is
// enough to hold the helper and release it.
struct IPrintOemDriverUI : IUnknown {};

struct IPrintOemUI : IPrintOemCommon {
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PVOID pDQPInfo, PDEVMODEW pPublicDM,
                                                    PVOID pOEMDM) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, LPWSTR pDeviceName,
                                                       WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM,
                                                       PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrinterEvent(LPWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                                 LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                                LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                      PVOID pOEMDM, ULONG ulQueryMode, void* pvProfileData,
                                                      ULONG* pcbProfileData, DWORD* pflProfileData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, LPWSTR pwstrCartridges) = 0;
};

// Adds its three methods after those of IPrintOemUI, whose slots therefore keep their places for a
// caller that knows only the older interface.
struct IPrintOemUI2 : IPrintOemUI {
  virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                                       LPBYTE lpAttributeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn,
                                                  ULONG cbOut, PVOID pvOut, INT* piResult) = 0;
};
