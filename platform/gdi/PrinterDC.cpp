// Printer device contexts: documents spooled into one job of the simulated spooler, in the form the spooling
// host's recorder gives them.
#include <cstring>
#include <mutex>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/spooler/Spooler.h"

namespace zu::gdi {

// A jobId of 0 means no document is open, and inPage is true only while one is. The recorder lives
// for one document and may be null even then, when no factory supplies one.
struct PrinterState {
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  bool inPage = false;
  std::shared_ptr<SpoolRecorder> recorder;
};

namespace {

std::mutex g_factoryLock;
SpoolRecorderFactory g_factory = nullptr;

// The factory runs with g_factoryLock held, and StartDocW also holds the GDI lock. A factory that
// called SetSpoolRecorderFactory would deadlock, as this mutex is not recursive.
std::shared_ptr<SpoolRecorder> NewRecorder() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  return g_factory != nullptr ? g_factory() : nullptr;
}

// The printer state of a context, under the GDI lock; null (last error set) for a bad or non-printer handle.
PrinterState* FindPrinter(HDC hdc) {
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  if (!dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc->printer.get();
}

// A recorder may have nothing to add at some step, so no bytes count as success. A short write
// counts as failure even if WritePrinter succeeds.
BOOL Write(PrinterState& p, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return TRUE;
  DWORD written = 0;
  // Copied: WritePrinter takes a mutable buffer.
  std::vector<BYTE> copy(bytes);
  return WritePrinter(p.printer, copy.data(), static_cast<DWORD>(copy.size()), &written) && written == copy.size();
}

// Shared by EndDoc, AbortDoc, a failed StartDocW and the closing of a context. A failing step is
// remembered in ok but does not stop the ones after it.
int FinishDoc(PrinterState& p, bool aborted) {
  if (p.jobId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  BOOL ok = TRUE;
  // An open page is ended before the recorder's closing bytes go out, and those must precede
  // EndDocPrinter, which ends the document they belong to.
  if (p.inPage) ok = EndPagePrinter(p.printer);
  if (p.recorder && !Write(p, p.recorder->EndDoc(aborted))) ok = FALSE;
  // The job must leave the spooling state whatever happened before.
  if (!EndDocPrinter(p.printer)) ok = FALSE;
  // Needs the job number, so it comes before the reset below. Its result does not affect the
  // return value.
  if (aborted) SetJobW(p.printer, p.jobId, 0, nullptr, JOB_CONTROL_DELETE);
  // Cleared even after a failure, so the context can start another document.
  p.jobId = 0;
  p.inPage = false;
  p.recorder.reset();
  return ok ? 1 : SP_ERROR;
}

}  // namespace

// The printer name must not be null. The printer is opened before the GDI lock is taken, so other
// threads can use GDI meanwhile; a failure leaves nothing to undo.
HDC CreatePrinterContext(LPCWSTR printer, const void* devMode) {
  std::u16string name(printer);
  PRINTER_DEFAULTSW defaults{nullptr, static_cast<LPDEVMODEW>(const_cast<void*>(devMode)), PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock());
  auto dc = std::make_unique<DCObject>();
  dc->font = StockFont(SYSTEM_FONT);
  // The font was assigned directly and not through SelectObject, so its selection is counted by
  // hand. Otherwise a later SelectObject would take the count below zero.
  if (FontObject* font = FindFont(reinterpret_cast<HGDIOBJ>(dc->font))) ++font->selections;
  dc->printer = std::make_shared<PrinterState>();
  dc->printer->printer = h;
  return reinterpret_cast<HDC>(Insert(std::move(dc)));
}

// Takes no lock itself and expects a context that has a printer. An open document is aborted
// first, because that still needs the printer handle.
void ClosePrinterContext(DCObject& dc) {
  if (dc.printer->jobId != 0) FinishDoc(*dc.printer, true);
  ClosePrinter(dc.printer->printer);
  dc.printer.reset();
}

// Takes effect at the next StartDocW; a document already open keeps its recorder. With null, later
// documents have none, so ExtEscape returns 0 and PrintPageImage fails.
void SetSpoolRecorderFactory(SpoolRecorderFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  g_factory = factory;
}

BOOL PrintPageImage(HDC hdc, const BYTE* imageFile, size_t size) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return FALSE;
  // An empty image may come with a null pointer; a null pointer with a size is refused.
  if (!p->inPage || (imageFile == nullptr && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!p->recorder) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return Write(*p, p->recorder->Page(imageFile, size));
}

// Gives 0 both for a bad handle and for a printer with no open document; only the former sets the
// last error.
DWORD PrinterJobId(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  return p != nullptr ? p->jobId : 0;
}

}  // namespace zu::gdi

using namespace zu::gdi;

// Returns the spooler's job number on success. A context carries one document at a time, so a
// second call before EndDoc or AbortDoc fails.
int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return SP_ERROR;
  if (lpdi == nullptr || p->jobId != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Local copies, because the structure takes mutable strings; a missing name becomes an empty
  // one.
  std::u16string name = lpdi->lpszDocName != nullptr ? lpdi->lpszDocName : u"";
  std::u16string datatype = u"RAW";
  DOC_INFO_1W doc{name.data(), nullptr, datatype.data()};
  const DWORD id = StartDocPrinterW(p->printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (id == 0) return SP_ERROR;
  // Must be set before the recorder writes: if that fails, FinishDoc would refuse a jobId of 0 and
  // leave the spooler's document open.
  p->jobId = id;
  p->recorder = NewRecorder();
  if (p->recorder && !Write(*p, p->recorder->StartDoc(name))) {
    // Kept because the spooler calls in FinishDoc may replace the error that explains the failure.
    const DWORD error = GetLastError();
    FinishDoc(*p, true);
    SetLastError(error);
    return SP_ERROR;
  }
  return static_cast<int>(id);
}

int EndDoc(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  return p != nullptr ? FinishDoc(*p, false) : SP_ERROR;
}

// Differs from EndDoc in telling the recorder so and in deleting the job afterwards.
int AbortDoc(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  return p != nullptr ? FinishDoc(*p, true) : SP_ERROR;
}

// Pages need an open document and do not nest. inPage is set only after the spooler accepts the
// page, so a refused one leaves nothing to end.
int StartPage(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return SP_ERROR;
  if (p->jobId == 0 || p->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (!StartPagePrinter(p->printer)) return SP_ERROR;
  p->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return SP_ERROR;
  if (!p->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // Cleared whatever EndPagePrinter returns, so FinishDoc does not end the same page again.
  p->inPage = false;
  return EndPagePrinter(p->printer) ? 1 : SP_ERROR;
}

HDC ResetDCW(HDC hdc, const void* /*lpdm*/) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return nullptr;
  // Allowed between pages, with or without an open document; success returns the same handle.
  if (p->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return hdc;
}

// Returns 1 when the recorder's bytes were written, 0 when there is no recorder to handle the
// escape, and SP_ERROR otherwise. It needs an open document but not an open page.
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int /*cjOutput*/, LPSTR /*lpOutData*/) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  PrinterState* p = FindPrinter(hdc);
  if (p == nullptr) return SP_ERROR;
  // A negative length must be stopped here, as the cast to size_t below would turn -1 into a huge
  // size.
  if (cjInput < 0 || (lpInData == nullptr && cjInput != 0) || p->jobId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (!p->recorder) return 0;
  return Write(*p, p->recorder->Escape(iEscape, lpInData, static_cast<size_t>(cjInput))) ? 1 : SP_ERROR;
}
