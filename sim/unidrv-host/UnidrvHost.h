#pragma once
// The driver-core host: loads the plug-in module, creates the rendering plug-in through the module's class
// factory, publishes the driver helper interface, enables the driver and the device with the recording driver-core
// functions, and plays a spooled document into the hooks (StartDoc, escapes, pages band by band, EndDoc). It says
// what it did on the stream it is given.
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/module/Library.h"
#include "printpath/plugin/OemDevMode.h"
#include "printpath/plugin/PrintOemInterfaces.h"
#include "sim/spooljob/SpoolStream.h"
#include "sim/unidrv-host/DriverHelper.h"
#include "sim/unidrv-host/PageImage.h"

namespace zu::unidrv {

struct HostOptions {
  std::string modulePath;                          // the plug-in module (Linux path)
  std::u16string printer;                          // the queue the device is on
  DWORD jobId = 0;                                 // StartDoc's job identifier
  std::optional<std::string> orientation = "PORTRAIT";  // the "Orientation" option; none: unavailable
  std::set<std::string> without;                   // driver-core functions the host does not offer
  LONG bandRows = 256;                             // rows per band
  SHORT color = 1;                                 // dmColor: 1 monochrome, 2 colour
  SHORT copies = 1;
  std::optional<DWORD> quality;                    // the user's quality index in the private DEVMODE block
};

struct HostResult {
  bool failed = false;        // the job could not be played (module, plug-in, device, stream, a hook refused)
  bool endDocCalled = false;
  BOOL endDoc = FALSE;        // what the EndDoc hook returned
  int pages = 0;
  int passThroughUnchanged = 0;
  int passThroughFailureValue = 0;  // hooks without a driver-core function that gave their failure value
  int passThroughWrong = 0;
};

class CUnidrvHost {
 public:
  CUnidrvHost(HostOptions options, std::ostream& out);
  ~CUnidrvHost();
  CUnidrvHost(const CUnidrvHost&) = delete;
  CUnidrvHost& operator=(const CUnidrvHost&) = delete;

  // Loads the module and brings the plug-in up to an enabled device; false (said on the stream) on failure.
  bool Start();
  // Plays the indexed records into the hooks, each read from the source when its turn comes, so that one page
  // is held at a time; a failing hook (or a record that cannot be read) ends the document as an aborted one.
  HostResult Play(const spooljob::Source& source, const std::vector<spooljob::RecordRef>& refs);
  // Disables the device and the driver and releases the plug-in (also done at destruction); the module stays
  // loaded for the life of the process.
  void Stop();

  IPrintOemUni* Plugin() { return m_pPlugin; }
  DEVOBJ& Device() { return m_devobj; }
  SURFOBJ& Surface() { return m_so; }
  PFN Hook(ULONG iFunc) const;

 private:
  // Takes the record's bytes once they are decoded.
  bool PlayPage(spooljob::Record& record, HostResult& result);
  void ExercisePassThroughs(HostResult& result);
  void SetUpDevMode();
  void EndAborted(HostResult& result);

  HostOptions m_options;
  std::ostream& m_out;
  HMODULE m_hModule = nullptr;
  IPrintOemUni* m_pPlugin = nullptr;
  CDriverHelper m_helper;
  DRVENABLEDATA m_hooks = {};
  std::vector<DRVFN> m_core;
  DEVOBJ m_devobj = {};
  SURFOBJ m_so = {};
  GDIINFO m_gdiInfo = {};
  DEVINFO m_devInfo = {};
  HANDLE m_hPrinter = nullptr;
  std::vector<BYTE> m_devmode;   // public part
  OEMDEV m_oemDevmode = {};
  bool m_bDriverEnabled = false;
  bool m_bDocumentOpen = false;
  bool m_bExercised = false;
};

}  // namespace zu::unidrv
