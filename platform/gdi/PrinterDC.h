#pragma once
// Printer device contexts: CreateDCW with a printer's name opens the printer, and the document functions spool
// into one job of the simulated spooler (platform/spooler) through StartDocPrinterW, WritePrinter and
// EndDocPrinter. What a document's data looks like is the spooling host's business: it installs a SpoolRecorder
// that turns each call (the document's start, an escape, a page, its end) into bytes, which the context writes to
// the job in call order. On Windows the spool file holds the application's GDI calls; the driver's plug-ins only
// ever see the escapes and the rendered pages, so a page is handed over as a whole image file (PrintPageImage).
//
// Without a recorder a printer context starts and ends documents, but ExtEscape answers 0 (escape not supported)
// and PrintPageImage fails with ERROR_NOT_SUPPORTED. ResetDCW keeps the context's handle, as Windows does, and
// is refused inside a page. DeleteDC of a context with an open document aborts the document.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"
#include "platform/gdi/GdiTypes.h"

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == 40);

constexpr int SP_ERROR = -1;

ZU_WINAPI int StartDocW(HDC hdc, const DOCINFOW* lpdi);
ZU_WINAPI int EndDoc(HDC hdc);
ZU_WINAPI int AbortDoc(HDC hdc);
ZU_WINAPI int StartPage(HDC hdc);
ZU_WINAPI int EndPage(HDC hdc);
// The DEVMODE is kept for the printer handle's next document; the handle stays the same.
ZU_WINAPI HDC ResetDCW(HDC hdc, const void* lpdm);
// Greater than 0 when the escape went into the job, 0 when it is not supported (no recorder), SP_ERROR when the
// context has no open document or the job refused the data.
ZU_WINAPI int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

namespace zu::gdi {

class SpoolRecorder {
 public:
  virtual ~SpoolRecorder() = default;
  // Each answers the bytes that go into the job now (possibly none).
  virtual std::vector<BYTE> StartDoc(std::u16string_view documentName) = 0;
  virtual std::vector<BYTE> Escape(int escape, const void* input, size_t size) = 0;
  virtual std::vector<BYTE> Page(const BYTE* imageFile, size_t size) = 0;
  virtual std::vector<BYTE> EndDoc(bool aborted) = 0;
};

// Per process; null removes it. Each printer context asks the factory for a recorder of its own at StartDocW.
using SpoolRecorderFactory = std::shared_ptr<SpoolRecorder> (*)();
ZU_API void SetSpoolRecorderFactory(SpoolRecorderFactory factory);

// A page's image file (BMP or PNM), between StartPage and EndPage. FALSE with ERROR_INVALID_PARAMETER outside a
// page, ERROR_NOT_SUPPORTED without a recorder, or the spooler's error.
ZU_API BOOL PrintPageImage(HDC hdc, const BYTE* imageFile, size_t size);

// The printer context's spooler job (0 without an open document).
ZU_API DWORD PrinterJobId(HDC hdc);

}  // namespace zu::gdi
