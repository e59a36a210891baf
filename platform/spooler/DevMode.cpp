// DocumentPropertiesW and the DEVMODEs of printers and jobs.
#include "platform/spooler/DevMode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool {
namespace {

// Builds, repairs and merges DEVMODEs held as byte vectors, and answers DocumentPropertiesW from
// them. A printer's stored bytes pass through CurrentDevMode, which yields a full-size public part
// plus a private part of the size the driver now uses; MergeDevMode then lays a caller's settings
// over that. ReadPublic takes such bytes apart and Join puts them together again. The one piece of
// shared state is the private-part hook, guarded by its mutex. The constant here is the least
// dmSize accepted: up to and including dmFields, since without the flags no other field can be
// judged.
constexpr size_t kMinDevMode = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
constexpr int IDOK = 1;

// Allocated once and not destroyed, so the mutex, like the hook below, can still be used while
// other static objects are being torn down.
std::mutex& HookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
PrivateDevModeHook& Hook() {
  static auto* h = new PrivateDevModeHook;
  return *h;
}

// Keeps at most 31 characters; the memset supplies the terminator and clears the rest, so a
// 40-character printer name is cut to 31 and a zero.
void SetName(WCHAR (&field)[32], std::u16string_view name) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), std::min(name.size(), std::size(field) - 1) * sizeof(WCHAR));
}

DEVMODEW PublicDefault(std::u16string_view printer) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  SetName(dm.dmDeviceName, printer);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x0600;
  dm.dmSize = sizeof(DEVMODEW);
  // Names the fields a reader may rely on. dmScale is filled in below without its flag;
  // MergeDevMode adds DM_SCALE when an input carries it.
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX |
                DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_LETTER;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = 300;
  dm.dmColor = DMCOLOR_MONOCHROME;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmYResolution = 300;
  dm.dmCollate = 0;
  SetName(dm.dmFormName, u"Letter");
  return dm;
}

// Sets dmDriverExtra from the private part but leaves dmSize alone. The whole DEVMODEW is written,
// so pub.dmSize must already be sizeof(DEVMODEW), or ReadPublic will refuse the result.
std::vector<BYTE> Join(const DEVMODEW& pub, const std::vector<BYTE>& priv) {
  DEVMODEW head = pub;
  head.dmDriverExtra = static_cast<WORD>(priv.size());
  std::vector<BYTE> out(sizeof head + priv.size());
  std::memcpy(out.data(), &head, sizeof head);
  if (!priv.empty()) std::memcpy(out.data() + sizeof head, priv.data(), priv.size());
  return out;
}

// The public part of stored bytes, widened to a whole DEVMODEW (missing fields zero).
bool ReadPublic(const std::vector<BYTE>& bytes, DEVMODEW& dm, size_t& size, size_t& extra) {
  // dmSize and dmDriverExtra lie before dmFields, so this length makes both readable.
  if (bytes.size() < kMinDevMode) return false;
  std::memset(&dm, 0, sizeof dm);
  WORD s = 0, e = 0;
  std::memcpy(&s, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof s);
  std::memcpy(&e, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof e);
  // The two sizes must account for the bytes exactly: dmSize 220 with dmDriverExtra 10 needs 230
  // bytes, and 229 or 231 counts as damaged.
  if (s < kMinDevMode || s > sizeof(DEVMODEW) || bytes.size() != size_t{s} + e) return false;
  std::memcpy(&dm, bytes.data(), s);
  size = s;
  extra = e;
  return true;
}

// A flag alone is not enough: a field that reaches past the input's own dmSize was not supplied,
// and its zero from ReadPublic must not be taken for a setting.
bool Has(const DEVMODEW& in, size_t inSize, DWORD field, size_t offset, size_t width) {
  return (in.dmFields & field) && offset + width <= inSize;
}

}  // namespace

void SetPrivateDevModeHook(PrivateDevModeHook hook) {
  std::lock_guard<std::mutex> guard(HookMutex());
  Hook() = std::move(hook);
}

std::vector<BYTE> PrivateDevModePart(std::u16string_view printer, std::u16string_view driver) {
  // The hook is copied under the mutex and called after it is released, so a hook that itself
  // calls SetPrivateDevModeHook does not deadlock.
  PrivateDevModeHook hook;
  {
    std::lock_guard<std::mutex> guard(HookMutex());
    hook = Hook();
  }
  if (!hook) return {};
  std::vector<BYTE> part = hook(printer, driver);
  // dmDriverExtra is a 16-bit count, so a longer part would be recorded with a wrong size.
  if (part.size() > 0xFFFF) part.resize(0xFFFF);
  return part;
}

std::vector<BYTE> DefaultDevMode(std::u16string_view printer, std::u16string_view driver) {
  return Join(PublicDefault(printer), PrivateDevModePart(printer, driver));
}

bool CopyDevMode(const DEVMODEW* devMode, std::vector<BYTE>& out) {
  if (!devMode || devMode->dmSize < kMinDevMode || devMode->dmSize > sizeof(DEVMODEW)) return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(devMode);
  // Reads the private part straight after dmSize bytes, so the caller's memory must really hold
  // dmSize + dmDriverExtra bytes.
  out.assign(p, p + devMode->dmSize + devMode->dmDriverExtra);
  return true;
}

std::vector<BYTE> CurrentDevMode(const std::vector<BYTE>& stored, std::u16string_view printer,
                                 std::u16string_view driver) {
  DEVMODEW dm;
  size_t size = 0, extra = 0;
  if (!ReadPublic(stored, dm, size, extra)) return DefaultDevMode(printer, driver);
  std::vector<BYTE> priv = PrivateDevModePart(printer, driver);
  // Equal size is the sole test for keeping the stored private part; otherwise the driver's
  // default stays in place.
  if (priv.size() == extra) priv.assign(stored.begin() + static_cast<std::ptrdiff_t>(size), stored.end());
  // ReadPublic has widened a shorter record with zeros, and Join writes the full struct, so the
  // size has to say so.
  dm.dmSize = sizeof(DEVMODEW);
  return Join(dm, priv);
}

void MergeDevMode(std::vector<BYTE>& target, const std::vector<BYTE>& input) {
  DEVMODEW out, in;
  size_t outSize = 0, outExtra = 0, inSize = 0, inExtra = 0;
  // If either side cannot be read, the target stays as it was and the caller is not told.
  if (!ReadPublic(target, out, outSize, outExtra) || !ReadPublic(input, in, inSize, inExtra)) return;
#define ZU_HAS(flag, member) Has(in, inSize, flag, offsetof(DEVMODEW, member), sizeof(in.member))
  if (ZU_HAS(DM_ORIENTATION, dmOrientation) &&
      (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
    out.dmOrientation = in.dmOrientation;
  if (ZU_HAS(DM_PAPERSIZE, dmPaperSize) && in.dmPaperSize > 0) out.dmPaperSize = in.dmPaperSize;
  if (ZU_HAS(DM_SCALE, dmScale) && in.dmScale > 0) out.dmScale = in.dmScale;
  if (ZU_HAS(DM_COPIES, dmCopies) && in.dmCopies > 0) out.dmCopies = in.dmCopies;
  if (ZU_HAS(DM_DEFAULTSOURCE, dmDefaultSource)) out.dmDefaultSource = in.dmDefaultSource;
  // Negative values are the named qualities such as draft or high, so zero alone is refused.
  if (ZU_HAS(DM_PRINTQUALITY, dmPrintQuality) && in.dmPrintQuality != 0) out.dmPrintQuality = in.dmPrintQuality;
  if (ZU_HAS(DM_COLOR, dmColor) && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR))
    out.dmColor = in.dmColor;
  if (ZU_HAS(DM_DUPLEX, dmDuplex) && in.dmDuplex >= DMDUP_SIMPLEX && in.dmDuplex <= DMDUP_HORIZONTAL)
    out.dmDuplex = in.dmDuplex;
  if (ZU_HAS(DM_YRESOLUTION, dmYResolution) && in.dmYResolution > 0) out.dmYResolution = in.dmYResolution;
  if (ZU_HAS(DM_COLLATE, dmCollate) && (in.dmCollate == 0 || in.dmCollate == 1)) out.dmCollate = in.dmCollate;
  if (ZU_HAS(DM_FORMNAME, dmFormName)) {
    std::memcpy(out.dmFormName, in.dmFormName, sizeof out.dmFormName);
    // The caller's name may fill the field without a terminator.
    out.dmFormName[CCHFORMNAME - 1] = 0;
  }
  if (ZU_HAS(DM_NUP, dmNup)) out.dmNup = in.dmNup;
  if (ZU_HAS(DM_MEDIATYPE, dmMediaType)) out.dmMediaType = in.dmMediaType;
#undef ZU_HAS
  // PublicDefault does not announce these four, while the other merged fields are in its dmFields
  // already.
  out.dmFields |= in.dmFields & (DM_SCALE | DM_DEFAULTSOURCE | DM_NUP | DM_MEDIATYPE);
  std::vector<BYTE> priv(target.begin() + static_cast<std::ptrdiff_t>(outSize), target.end());
  // The private bytes are opaque here, so they are taken as a whole or not at all, and a matching
  // size is the condition.
  if (inExtra == outExtra && inExtra > 0)
    priv.assign(input.begin() + static_cast<std::ptrdiff_t>(inSize), input.end());
  target = Join(out, priv);
}

}  // namespace zu::spool

using namespace zu::spool;

LONG DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  std::u16string name;
  if (hPrinter) {
    auto h = LookupPrinterHandle(hPrinter);
    // An open handle wins over pDeviceName; handles of another kind than a printer have no DEVMODE
    // to offer here.
    if (!h || h->kind != PrinterHandle::Kind::Printer) return Fail<LONG>(ERROR_INVALID_HANDLE, -1);
    name = h->name;
  } else if (pDeviceName && *pDeviceName) {
    name = pDeviceName;
  } else {
    return Fail<LONG>(ERROR_INVALID_PRINTER_NAME, -1);
  }
  PrinterRecord p;
  {
    // The lock ends with this block, so the private-part hook behind CurrentDevMode runs without
    // it.
    SpoolLock lock(false);
    DWORD e = lock.Error() ? lock.Error() : LoadPrinter(name, p);
    if (e) return Fail<LONG>(hPrinter ? ERROR_PRINTER_NOT_FOUND : e, -1);
  }
  std::vector<BYTE> dm = CurrentDevMode(p.devMode, p.name, p.driver);
  // Mode 0 asks for the buffer size: 220 public and 100 private bytes give 320. The output copy
  // below has no length to check against, so callers need this answer first.
  if (fMode == 0) return static_cast<LONG>(dm.size());
  if ((fMode & DM_IN_BUFFER) && pDevModeInput) {
    std::vector<BYTE> in;
    // The input is copied before the output is written, so both pointers may name the same buffer.
    if (!CopyDevMode(pDevModeInput, in)) return Fail<LONG>(ERROR_INVALID_PARAMETER, -1);
    MergeDevMode(dm, in);
  }
  if (fMode & DM_OUT_BUFFER) {
    if (!pDevModeOutput) return Fail<LONG>(ERROR_INVALID_PARAMETER, -1);
    std::memcpy(pDevModeOutput, dm.data(), dm.size());
  }
  // There is no property sheet to show: a prompt is answered as if the user chose OK.
  return IDOK;
}
