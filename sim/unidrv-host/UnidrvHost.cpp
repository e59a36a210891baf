/*
 * Drives a rendering plug-in through a whole print job the way a driver core would, reporting each
 * step to a stream. Start loads the module, creates the plug-in, collects its hooks and enables a
 * device; Play then feeds it the spooled records in order; Stop undoes it in reverse. The device
 * object and the surface are members shared by all steps, and the hooks reach the device through
 * them. Play calls hooks without testing them for null, so it needs a Start that succeeded. The
 * first page started also triggers a check that the drawing hooks pass their arguments on
 * unchanged.
 */
#include "sim/unidrv-host/UnidrvHost.h"

#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/EngPalette.h"
#include "platform/spooler/Spooler.h"
#include "sim/unidrv-host/RecordingCore.h"

namespace zu::unidrv {
namespace {

using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

constexpr ULONG kHostDdiVersion = DDI_DRIVER_VERSION_NT5;
// 300 dots per inch divided by 0.0254 metres per inch is 11811.02, cut to a whole number.
constexpr LONG kPelsPerMeter300 = 11811;
constexpr uintptr_t kSentinelBase = 0x7A000;

const char* Bool(BOOL b) {
  return b ? "TRUE" : "FALSE";
}

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// An argument the hooks only hand on: a distinct address or number per position; the first argument is the
// device (its surface or its device object).
template <class T>
T Sentinel(size_t i, SURFOBJ* pso, DEVOBJ* pdevobj) {
  // Only the first surface is the real one; a later one, say at position 3, is the marker 0x7A030.
  // A plain number there would be 0x103, so swapped arguments show up as a mismatch.
  if constexpr (std::is_same_v<T, SURFOBJ*>) {
    return i == 0 ? pso : reinterpret_cast<T>(kSentinelBase + 0x10 * i);
  } else if constexpr (std::is_same_v<T, DHPDEV>) {
    return reinterpret_cast<DHPDEV>(pdevobj);
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(kSentinelBase + 0x10 * i);
  } else {
    return static_cast<T>(0x100 + i);
  }
}

// The position indexes both CoreFunctions() and the table in CallerFor, so the three must keep the
// same order.
struct Exercise {
  size_t pos;
  const char* hook;
  // Held in the form Word gives the hook's result. A LONG result is sign-extended on a 64-bit
  // build, which is why the font data entry goes through LONG, while an unsigned DDI_ERROR is not.
  uintptr_t failure;  // the DDI function's failure value
};

// The 24 pass-through hooks with their DDI failure values; position 0 (the brush) answers by itself.
constexpr Exercise kPassThroughs[] = {
    {1, "OEMDitherColor", 0},       {2, "OEMCopyBits", FALSE},         {3, "OEMBitBlt", FALSE},
    {4, "OEMStretchBlt", FALSE},    {5, "OEMTextOut", FALSE},          {6, "OEMStrokePath", FALSE},
    {7, "OEMFillPath", FALSE},      {8, "OEMStrokeAndFillPath", FALSE}, {9, "OEMPaint", FALSE},
    {10, "OEMLineTo", FALSE},       {12, "OEMSendPage", FALSE},        {16, "OEMNextBand", FALSE},
    {17, "OEMStartBanding", FALSE}, {18, "OEMQueryFont", 0},           {19, "OEMQueryFontTree", 0},
    {20, "OEMQueryFontData", static_cast<uintptr_t>(static_cast<LONG>(DDI_ERROR))},
    {21, "OEMQueryAdvanceWidths", FALSE},                              {22, "OEMFontManagement", DDI_ERROR},
    {23, "OEMGetGlyphMode", 0},     {24, "OEMStretchBltROP", FALSE},   {25, "OEMPlgBlt", FALSE},
    {26, "OEMTransparentBlt", FALSE}, {27, "OEMAlphaBlend", FALSE},    {28, "OEMGradientFill", FALSE},
};

// Calls the hook with sentinel arguments: what came back, and what the driver core recorded (if anything).
template <class R, class... A, size_t... I>
std::pair<uintptr_t, std::vector<uintptr_t>> CallWithSentinels(R (*hook)(A...), SURFOBJ* pso, DEVOBJ* pdevobj,
                                                               std::index_sequence<I...>) {
  // The arguments stay in a tuple so that the very values passed can be returned and compared with
  // the recorded ones.
  std::tuple<A...> args{Sentinel<A>(I, pso, pdevobj)...};
  const R result = std::apply(hook, args);
  return {Word(result), {Word(std::get<I>(args))...}};
}

template <class Pfn>
std::pair<uintptr_t, std::vector<uintptr_t>> CallHook(PFN hook, SURFOBJ* pso, DEVOBJ* pdevobj) {
  // The null pointer is never called. It only lets the compiler deduce the result and argument
  // types from the signature, to which the untyped hook is then cast back.
  return [&]<class R, class... A>(R (*)(A...)) {
    return CallWithSentinels(FromPfn<R (*)(A...)>(hook), pso, pdevobj, std::index_sequence_for<A...>{});
  }(static_cast<Pfn>(nullptr));
}

using Caller = std::pair<uintptr_t, std::vector<uintptr_t>> (*)(PFN, SURFOBJ*, DEVOBJ*);

// The position is not checked here and must be below kCoreFunctionCount. Each entry carries the
// signature of the function at the same place in CoreFunctions(); a wrong order would call a hook
// with the wrong arguments.
Caller CallerFor(size_t pos) {
  static const Caller callers[kCoreFunctionCount] = {
      &CallHook<PFN_DrvRealizeBrush>, &CallHook<PFN_DrvDitherColor>, &CallHook<PFN_DrvCopyBits>,
      &CallHook<PFN_DrvBitBlt>, &CallHook<PFN_DrvStretchBlt>, &CallHook<PFN_DrvTextOut>,
      &CallHook<PFN_DrvStrokePath>, &CallHook<PFN_DrvFillPath>, &CallHook<PFN_DrvStrokeAndFillPath>,
      &CallHook<PFN_DrvPaint>, &CallHook<PFN_DrvLineTo>, &CallHook<PFN_DrvStartPage>, &CallHook<PFN_DrvSendPage>,
      &CallHook<PFN_DrvEscape>, &CallHook<PFN_DrvStartDoc>, &CallHook<PFN_DrvEndDoc>, &CallHook<PFN_DrvNextBand>,
      &CallHook<PFN_DrvStartBanding>, &CallHook<PFN_DrvQueryFont>, &CallHook<PFN_DrvQueryFontTree>,
      &CallHook<PFN_DrvQueryFontData>, &CallHook<PFN_DrvQueryAdvanceWidths>, &CallHook<PFN_DrvFontManagement>,
      &CallHook<PFN_DrvGetGlyphMode>, &CallHook<PFN_DrvStretchBltROP>, &CallHook<PFN_DrvPlgBlt>,
      &CallHook<PFN_DrvTransparentBlt>, &CallHook<PFN_DrvAlphaBlend>, &CallHook<PFN_DrvGradientFill>,
  };
  return callers[pos];
}

bool IsBlank(const BYTE* rows, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (rows[i] != 0xFF) return false;
  }
  return true;
}

}  // namespace

// The helper reads m_options because the parameter has been moved from by then. Members are
// initialised in declaration order, so m_options must be declared before m_helper.
CUnidrvHost::CUnidrvHost(HostOptions options, std::ostream& out)
    : m_options(std::move(options)), m_out(out), m_helper(m_options.orientation) {}

// Stop clears each handle as it lets go of it, so an earlier explicit call does no harm.
CUnidrvHost::~CUnidrvHost() {
  Stop();
}

// Searches by DDI function index, not by table position. The result is null before EnableDriver
// has filled the table and for a function the plug-in did not publish.
PFN CUnidrvHost::Hook(ULONG iFunc) const {
  for (ULONG i = 0; m_hooks.pdrvfn != nullptr && i < m_hooks.c; ++i) {
    if (m_hooks.pdrvfn[i].iFunc == iFunc) return m_hooks.pdrvfn[i].pfn;
  }
  return nullptr;
}

// The steps depend on each other: hooks need the plug-in, the settings need the printer handle,
// and EnablePDEV needs both the settings and the core table. A failure returns at once and leaves
// what was already acquired to Stop.
bool CUnidrvHost::Start() {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(m_options.modulePath, ec).string();
  m_out << "module: " << path << "\n";
  m_hModule = LoadLibraryW(ToWindowsPath(path).c_str());
  if (m_hModule == nullptr) {
    m_out << "error: the module cannot be loaded (error " << GetLastError() << ")\n";
    return false;
  }
  auto getClassObject = FromPfn<PFN_DllGetClassObject>(GetProcAddress(m_hModule, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    m_out << "error: the module has no DllGetClassObject\n";
    return false;
  }
  IClassFactory* pFactory = nullptr;
  HRESULT hr = getClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
  if (FAILED(hr) || pFactory == nullptr) {
    m_out << "error: DllGetClassObject answered " << Hex(hr) << "\n";
    return false;
  }
  hr = pFactory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&m_pPlugin));
  // The factory is released whether or not creation succeeded, as nothing further is made from it.
  pFactory->Release();
  if (FAILED(hr) || m_pPlugin == nullptr) {
    m_out << "error: CreateInstance answered " << Hex(hr) << "\n";
    m_pPlugin = nullptr;
    return false;
  }
  // The helper goes in before the driver and the device are enabled, so the plug-in can already
  // query it then. A refusal is logged and does not stop the start.
  hr = m_pPlugin->PublishDriverInterface(&m_helper);
  m_out << "plug-in: created; driver helper interface " << (SUCCEEDED(hr) ? "published" : "refused") << "\n";

  hr = m_pPlugin->EnableDriver(kHostDdiVersion, sizeof m_hooks, &m_hooks);
  if (FAILED(hr) || m_hooks.pdrvfn == nullptr) {
    m_out << "error: EnableDriver answered " << Hex(hr) << "\n";
    return false;
  }
  // Set before the hooks are checked, so that a missing hook still leads to DisableDriver in Stop.
  m_bDriverEnabled = true;
  // Playback calls the result of Hook directly, so a hook missing for any of these functions must
  // end the start here.
  for (const CoreFunction& f : CoreFunctions()) {
    if (Hook(f.index) == nullptr) {
      m_out << "error: EnableDriver published no hook for " << f.name << "\n";
      return false;
    }
  }
  m_out << "EnableDriver: " << m_hooks.c << " hooks, version " << Hex(m_hooks.iDriverVersion) << "\n";

  for (const CoreFunction& f : CoreFunctions()) {
    if (m_options.without.count(f.name) == 0) m_core.push_back(DRVFN{f.index, f.pfn});
  }
  // A misspelt name would otherwise leave nothing out without a sign of it, so an unknown one is
  // an error.
  for (const std::string& name : m_options.without) {
    if (FindCoreFunction(name) == nullptr) {
      m_out << "error: no driver-core function " << name << "\n";
      return false;
    }
  }
  // A local copy, because the calls below take a writable pointer.
  std::u16string printer = m_options.printer;
  // An empty or unknown printer name is not fatal: the handle stays null and the settings start
  // from the plug-in's defaults.
  if (printer.empty() || !OpenPrinterW(printer.data(), &m_hPrinter, nullptr)) {
    m_out << "printer: \"" << ToUtf8(printer) << "\" is not known to the spooler (error " << GetLastError()
          << ")\n";
    m_hPrinter = nullptr;
  }
  // Must follow the opening of the printer, whose settings it reads, and precede the use of
  // m_devmode.data() below, since it resizes that buffer.
  SetUpDevMode();
  m_devobj.dwSize = sizeof m_devobj;
  m_devobj.hPrinter = m_hPrinter;
  m_devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(m_devmode.data());
  m_devobj.pOEMDM = &m_oemDevmode;
  // The surface carries the address of m_devobj, so that object must stay in place for as long as
  // the plug-in uses the surface.
  m_so.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
  m_so.iBitmapFormat = 4;  // BMF_24BPP
  // The descriptor lasts only for this function, but the table it points to is a member and
  // outlives it.
  DRVENABLEDATA core{kHostDdiVersion, static_cast<ULONG>(m_core.size()), m_core.data()};
  PDEVOEM pdevOEM = nullptr;
  hr = m_pPlugin->EnablePDEV(&m_devobj, printer.data(), 0, nullptr, sizeof m_gdiInfo, &m_gdiInfo, sizeof m_devInfo,
                             &m_devInfo, &core, &pdevOEM);
  if (FAILED(hr) || pdevOEM == nullptr) {
    m_out << "error: EnablePDEV answered " << Hex(hr) << "\n";
    return false;
  }
  // A stored value here is also what tells Stop to call DisablePDEV.
  m_devobj.pdevOEM = pdevOEM;
  m_out << "EnablePDEV: printer \"" << ToUtf8(printer) << "\", " << m_core.size() << " driver-core functions"
        << (m_options.without.empty() ? "" : " (some left out)") << ", palette "
        << (gdi::EngPaletteMode(m_devInfo.hpalDefault) == PAL_BGR ? "BGR" : "missing") << "\n";
  return true;
}

// Builds the settings in layers: the plug-in's defaults, then the printer's own values where the
// spooler has them, then the host options. The private part is finally put through the plug-in's
// merge, so what the device gets is the plug-in's own result and not a raw copy.
void CUnidrvHost::SetUpDevMode() {
  m_devmode.assign(sizeof(DEVMODEW), 0);
  auto* pdm = reinterpret_cast<DEVMODEW*>(m_devmode.data());
  OEMDEV in{};
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pOEMDMOut = &in;
  m_pPlugin->DevMode(OEMDM_DEFAULT, &param);
  // The printer's own DEVMODE and private block, when the spooler has them.
  DWORD cbNeeded = 0;
  // The first call has no buffer and is expected to fail; it serves to learn the size needed.
  if (m_hPrinter != nullptr && !GetPrinterW(m_hPrinter, 2, nullptr, 0, &cbNeeded) && cbNeeded > 0) {
    std::vector<BYTE> info(cbNeeded);
    if (GetPrinterW(m_hPrinter, 2, info.data(), cbNeeded, &cbNeeded)) {
      const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
      // A DEVMODE up to 64 bytes shorter than the current structure is accepted. Fields it does
      // not reach keep the zeros assigned above.
      if (pInfo->pDevMode != nullptr && pInfo->pDevMode->dmSize >= sizeof(DEVMODEW) - 64) {
        std::memcpy(pdm, pInfo->pDevMode, std::min<size_t>(pInfo->pDevMode->dmSize, sizeof(DEVMODEW)));
        if (pInfo->pDevMode->dmDriverExtra >= sizeof(OEMDEV)) {
          // The private block starts after dmSize bytes as the printer's record gives them, which
          // may differ from sizeof(DEVMODEW).
          std::memcpy(&in, reinterpret_cast<const BYTE*>(pInfo->pDevMode) + pInfo->pDevMode->dmSize, sizeof in);
        }
      }
    }
  }
  // The copy may have brought the printer's sizes along; these describe the buffers used here.
  pdm->dmSize = sizeof(DEVMODEW);
  pdm->dmDriverExtra = sizeof(OEMDEV);
  pdm->dmCopies = m_options.copies;
  pdm->dmColor = m_options.color;
  // Has to come before the merge below, which reads the private input.
  if (m_options.quality) in.dwQualityIndex = *m_options.quality;
  param.pOEMDMIn = &in;
  param.pOEMDMOut = &m_oemDevmode;
  // The output is first filled with defaults, so the merge that follows starts from a complete
  // block.
  m_pPlugin->DevMode(OEMDM_DEFAULT, &param);
  m_pPlugin->DevMode(OEMDM_MERGE, &param);
  m_out << "DEVMODE: copies " << pdm->dmCopies << ", colour " << pdm->dmColor << ", quality index "
        << m_oemDevmode.dwQualityIndex << "\n";
}

void CUnidrvHost::ExercisePassThroughs(HostResult& result) {
  // StartPage, Escape, StartDoc and EndDoc are not in the table, because playback calls those
  // hooks with real arguments.
  for (const Exercise& e : kPassThroughs) {
    const CoreFunction& f = CoreFunctions()[e.pos];
    const PFN hook = Hook(f.index);
    if (hook == nullptr) {
      m_out << "  " << e.hook << ": not published\n";
      ++result.passThroughWrong;
      continue;
    }
    const size_t before = CoreCalls().size();
    auto [answer, args] = CallerFor(e.pos)(hook, &m_so, &m_devobj);
    const bool offered = m_options.without.count(f.name) == 0;
    // Exactly one new record is required: none means the hook kept the call to itself, two or more
    // that it made extra calls.
    const bool recorded = CoreCalls().size() == before + 1;
    // The test of recorded comes before back(), which needs a list that is not empty. For
    // OEMBitBlt this asks for one DrvBitBlt record, equal arguments and the answer TRUE; with
    // DrvBitBlt left out, the branch below asks for no record and FALSE.
    if (offered && recorded && CoreCalls().back().name == f.name && CoreCalls().back().args == args &&
        answer == f.answer) {
      ++result.passThroughUnchanged;
    } else if (!offered && !recorded && answer == e.failure) {
      ++result.passThroughFailureValue;
      m_out << "  " << e.hook << ": no driver-core function, answered its failure value\n";
    } else {
      ++result.passThroughWrong;
      m_out << "  " << e.hook << ": did not reach " << f.name << " unchanged\n";
    }
  }
  // The brush answers by itself and never reaches the driver core.
  const size_t before = CoreCalls().size();
  auto [answer, args] = CallerFor(0)(Hook(INDEX_DrvRealizeBrush), &m_so, &m_devobj);
  // The outcome for the brush is only printed and does not enter the counts.
  m_out << "  OEMRealizeBrush: " << (answer == TRUE && CoreCalls().size() == before ? "TRUE by itself" : "wrong")
        << "\n";
  m_out << "pass-through: " << result.passThroughUnchanged << " of 24 reached the driver core unchanged";
  if (result.passThroughFailureValue > 0) m_out << ", " << result.passThroughFailureValue << " gave the failure value";
  m_out << "\n";
}

void CUnidrvHost::EndAborted(HostResult& result) {
  // Without an open document there is nothing to end, so a failure before StartDoc makes no EndDoc
  // call.
  if (!m_bDocumentOpen) return;
  auto endDoc = FromPfn<PFN_DrvEndDoc>(Hook(INDEX_DrvEndDoc));
  result.endDoc = endDoc(&m_so, ED_ABORTDOC);
  result.endDocCalled = true;
  m_bDocumentOpen = false;
  m_out << "EndDoc (aborted): " << Bool(result.endDoc) << "\n";
}

// Plays one page as StartPage, the bands and SendPage. It returns false on the first failure and
// leaves ending the document to Play. The record's bytes are consumed on the way, so it cannot be
// played again.
bool CUnidrvHost::PlayPage(spooljob::Record& record, HostResult& result) {
  PageImage page;
  std::string error;
  if (!DecodePageImage(record.bytes, page, error)) {
    m_out << "error: page " << result.pages + 1 << ": " << error << "\n";
    return false;
  }
  std::vector<BYTE>().swap(record.bytes);  // the page is held once, as its rows
  m_so.sizlBitmap = SIZEL{page.width, page.height};
  m_so.lDelta = page.stride;
  const BOOL started = FromPfn<PFN_DrvStartPage>(Hook(INDEX_DrvStartPage))(&m_so);
  // Counted even if StartPage answers FALSE, so the messages below name the right page.
  ++result.pages;
  if (!started) {
    m_out << "page " << result.pages << ": StartPage FALSE\n";
    return false;
  }
  // The check runs once per host, not per page, and only after a StartPage that succeeded.
  if (!m_bExercised) {
    m_bExercised = true;
    ExercisePassThroughs(result);
  }
  POINTL origin{0, 0};
  FromPfn<PFN_DrvStartBanding>(Hook(INDEX_DrvStartBanding))(&m_so, &origin);
  int bands = 0;
  int blank = 0;
  // With 1000 rows and bandRows at 256 the bands have 256, 256, 256 and 232 rows. bandRows must be
  // positive, or the loop would not advance.
  for (LONG top = 0; top < page.height; top += m_options.bandRows) {
    const LONG rows = std::min(m_options.bandRows, page.height - top);
    BYTE* bits = page.rows.data() + static_cast<size_t>(page.stride) * top;
    BITMAPINFOHEADER bmih{};
    bmih.biSize = sizeof bmih;
    bmih.biWidth = page.width;
    bmih.biHeight = rows;
    bmih.biPlanes = 1;
    bmih.biBitCount = 24;
    bmih.biSizeImage = static_cast<DWORD>(page.stride) * static_cast<DWORD>(rows);
    bmih.biXPelsPerMeter = kPelsPerMeter300;
    bmih.biYPelsPerMeter = kPelsPerMeter300;
    IPPARAMS ipp{};
    ipp.dwSize = sizeof ipp;
    ipp.ptOffset = POINT{0, top};
    ipp.bBanding = TRUE;
    ipp.bBlankBand = IsBlank(bits, bmih.biSizeImage);
    BYTE* pResult = nullptr;
    // A blank band is passed as null bits, while the header still gives its size.
    const HRESULT hr = m_pPlugin->ImageProcessing(&m_devobj, ipp.bBlankBand ? nullptr : bits, &bmih, nullptr, 0, &ipp,
                                                  &pResult);
    ++bands;
    if (ipp.bBlankBand) ++blank;
    if (FAILED(hr)) {
      m_out << "page " << result.pages << ": ImageProcessing answered " << Hex(hr) << " for band " << bands << "\n";
      return false;
    }
    // Moves the origin to the top of the next band before NextBand is called; after the last band
    // it equals the page height.
    origin.y = top + rows;
    FromPfn<PFN_DrvNextBand>(Hook(INDEX_DrvNextBand))(&m_so, &origin);
  }
  FromPfn<PFN_DrvSendPage>(Hook(INDEX_DrvSendPage))(&m_so);
  m_out << "page " << result.pages << ": " << page.width << "x" << page.height << ", " << bands << " bands (" << blank
        << " blank), StartPage TRUE\n";
  return true;
}

// Loads one record at a time, so page images are not all held together. An unreadable record, a
// refused StartDoc or a failed page stops playback with failed set; the answer to an escape is
// only logged.
HostResult CUnidrvHost::Play(const spooljob::Source& source, const std::vector<spooljob::RecordRef>& refs) {
  HostResult result;
  for (const spooljob::RecordRef& ref : refs) {
    spooljob::Record record;
    std::string readError;
    if (!spooljob::Load(source, ref, record, readError)) {
      m_out << "error: the spooled document cannot be read: " << readError << "\n";
      result.failed = true;
      if (m_bDocumentOpen) EndAborted(result);
      return result;
    }
    switch (record.kind) {
      case spooljob::RecordKind::DocumentName: {
        // StartDoc records the surface: the first page's size, as the device context is made for it.
        for (const spooljob::RecordRef& r : refs) {
          spooljob::Record candidate;
          PageImage page;
          std::string ignored;
          if (r.kind == spooljob::RecordKind::Page && spooljob::Load(source, r, candidate, ignored) &&
              DecodePageImage(candidate.bytes, page, ignored)) {
            m_so.sizlBitmap = SIZEL{page.width, page.height};
            m_so.lDelta = page.stride;
            break;
          }
        }
        std::u16string name = record.documentName;
        const BOOL ok = FromPfn<PFN_DrvStartDoc>(Hook(INDEX_DrvStartDoc))(&m_so, name.data(), m_options.jobId);
        m_out << "StartDoc \"" << ToUtf8(record.documentName) << "\" job " << m_options.jobId << ": " << Bool(ok)
              << "\n";
        // No document was opened, so this returns without EndDoc.
        if (!ok) {
          result.failed = true;
          return result;
        }
        // From here on a failure must go through EndAborted, so that the plug-in sees the document
        // closed.
        m_bDocumentOpen = true;
        break;
      }
      case spooljob::RecordKind::Escape: {
        std::vector<BYTE> input = record.bytes;
        const ULONG answer = FromPfn<PFN_DrvEscape>(Hook(INDEX_DrvEscape))(
            &m_so, record.escape, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(), 0,
            nullptr);
        m_out << "Escape " << record.escape << " (" << input.size() << " bytes): " << answer << "\n";
        break;
      }
      case spooljob::RecordKind::Page:
        if (!PlayPage(record, result)) {
          result.failed = true;
          EndAborted(result);
          return result;
        }
        break;
      case spooljob::RecordKind::EndDoc: {
        // A FALSE answer is kept in the result for the caller and does not set failed.
        result.endDoc = FromPfn<PFN_DrvEndDoc>(Hook(INDEX_DrvEndDoc))(&m_so, record.endFlags);
        result.endDocCalled = true;
        // Cleared whatever the answer, so a later failure does not end the same document twice.
        m_bDocumentOpen = false;
        m_out << "EndDoc" << ((record.endFlags & ED_ABORTDOC) ? " (aborted)" : "") << ": " << Bool(result.endDoc)
              << "\n";
        break;
      }
    }
  }
  return result;
}

// Each step checks what Start got as far as acquiring, so this also serves after a partial start.
// The device goes before the driver, and the driver before the plug-in object.
void CUnidrvHost::Stop() {
  if (m_pPlugin != nullptr) {
    if (m_devobj.pdevOEM != nullptr) {
      m_pPlugin->DisablePDEV(&m_devobj);
      m_devobj.pdevOEM = nullptr;
    }
    if (m_bDriverEnabled) m_pPlugin->DisableDriver();
    m_bDriverEnabled = false;
    m_pPlugin->Release();
    m_pPlugin = nullptr;
  }
  // The palette came from EnablePDEV, so it is deleted only once the device is disabled.
  if (m_devInfo.hpalDefault != nullptr) {
    EngDeletePalette(m_devInfo.hpalDefault);
    m_devInfo.hpalDefault = nullptr;
  }
  // Closed after the plug-in is gone, because m_devobj gave it this handle to use.
  if (m_hPrinter != nullptr) {
    ClosePrinter(m_hPrinter);
    m_hPrinter = nullptr;
  }
  // The module stays loaded, as the spooler keeps a driver's plug-in: its objects that live for the process (the
  // trace configuration, the wrappers) keep their owner.
  m_hModule = nullptr;
}

}  // namespace zu::unidrv
