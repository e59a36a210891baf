// The user-interface plug-in object's surface: interfaces, GetInfo, the property sheets, the colour items, the
// colour profile, the unimplemented slots.
#include <gtest/gtest.h>

#include "platform/base/WideString.h"
#include "printpath/oemui/OemUI.h"
#include "printpath/plugin/OemDevMode.h"

namespace {

// Drives the plug-in object through its IPrintOemUI2 pointer and checks results, output values,
// last-error codes and reference counts. Each test makes its own object through Plugin, which
// takes over the creation reference and gives it back in its destructor, so counts start at 1 and
// a test must release just the references it adds. Outputs are often preset to marker values,
// which tells a stored result from an untouched one. Helper stands in for the driver's side where
// the object has to query and hold a foreign interface.
struct Plugin {
  Plugin() : p(static_cast<IPrintOemUI2*>(CreateOemUIObject())) {}
  ~Plugin() { p->Release(); }
  IPrintOemUI2* p;
};

TEST(OemUITest, AnswersForIUnknownAndIPrintOemUI2Only) {
  Plugin ui;
  void* pv = reinterpret_cast<void*>(1);
  EXPECT_EQ(ui.p->QueryInterface(IID_IUnknown, &pv), S_OK);
  EXPECT_EQ(pv, static_cast<void*>(ui.p));
  // Gives back the reference QueryInterface added; the 1 that remains is Plugin's own.
  EXPECT_EQ(ui.p->Release(), 1u);
  EXPECT_EQ(ui.p->QueryInterface(IID_IPrintOemUI2, &pv), S_OK);
  EXPECT_EQ(ui.p->Release(), 1u);
  // Set to a non-null marker again, so that the null seen after the refusal must have been stored
  // by the call.
  pv = reinterpret_cast<void*>(1);
  EXPECT_EQ(ui.p->QueryInterface(IID_IClassFactory, &pv), E_NOINTERFACE);
  EXPECT_EQ(pv, nullptr);
  EXPECT_EQ(ui.p->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(ui.p->AddRef(), 2u);
  EXPECT_EQ(ui.p->Release(), 1u);
}

// The rows also fix the order of the checks: mode 4 with 2 bytes reports a short buffer and a need
// of 4, and only with 4 bytes does it get as far as ERROR_NOT_SUPPORTED with a need of 0. Modes 2
// and 9 fail before the needed size is written, so it stays 0x77.
TEST(OemUITest, GetInfoByMode) {
  struct Case {
    const char* name;
    DWORD mode;
    DWORD bufferSize;  // 0: null buffer
    // With true the address of needed is not passed, so the local keeps 0x77.
    bool nullNeeded;
    HRESULT hr;
    DWORD needed;
    DWORD lastError;  // 0xDEADBEEF: untouched
    DWORD written;    // 0xAAAAAAAA: nothing written
  } cases[] = {
      {"signature", 1, 4, false, S_OK, 4, 0xDEADBEEF, 0x5A514B52},
      {"version", 3, 8, false, S_OK, 4, 0xDEADBEEF, 1},
      {"publisher", 4, 4, false, E_FAIL, 0, ERROR_NOT_SUPPORTED, 0xAAAAAAAA},
      {"signature, short buffer", 1, 3, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0xAAAAAAAA},
      {"version, null buffer", 3, 0, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0xAAAAAAAA},
      {"publisher, short buffer", 4, 2, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0xAAAAAAAA},
      {"interface version", 2, 4, false, E_FAIL, 0x77, ERROR_INVALID_PARAMETER, 0xAAAAAAAA},
      {"unknown mode", 9, 4, false, E_FAIL, 0x77, ERROR_INVALID_PARAMETER, 0xAAAAAAAA},
      {"null needed size", 1, 4, true, E_FAIL, 0x77, ERROR_INVALID_PARAMETER, 0xAAAAAAAA},
  };
  Plugin ui;
  for (const Case& c : cases) {
    DWORD buffer[2] = {0xAAAAAAAA, 0xAAAAAAAA};
    DWORD needed = 0x77;
    // The last error outlives a call, so it is reset for each row; otherwise a success row could
    // see the code of an earlier failure.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(ui.p->GetInfo(c.mode, c.bufferSize ? buffer : nullptr, c.bufferSize, c.nullNeeded ? nullptr : &needed),
              c.hr)
        << c.name;
    EXPECT_EQ(needed, c.needed) << c.name;
    EXPECT_EQ(GetLastError(), c.lastError) << c.name;
    EXPECT_EQ(buffer[0], c.written) << c.name;
  }
}

TEST(OemUITest, DevModeIsTheSharedHandling) {
  // The DEVMODE handling is the rendering plug-in's: both plug-ins answer alike.
  Plugin ui;
  OEMDMPARAM param{};
  EXPECT_EQ(ui.p->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, sizeof(OEMDEV));
  EXPECT_EQ(ui.p->DevMode(7, &param), E_FAIL);
  EXPECT_EQ(ui.p->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
}

// Both sheet entry points go through the same sequence. Result moves from 77 to 1, 0, 1 and 5, so
// each step expects a value other than the one left before it and a call that stores nothing is
// noticed.
TEST(OemUITest, PropertySheetsGiveOnlyTheirTitle) {
  Plugin ui;
  for (bool document : {true, false}) {
    auto sheets = [&](PROPSHEETUI_INFO* info, LPARAM lParam) {
      return document ? ui.p->DocumentPropertySheets(info, lParam) : ui.p->DevicePropertySheets(info, lParam);
    };
    PROPSHEETUI_INFO info{};
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Result = 77;
    PROPSHEETUI_INFO_HEADER header{};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(sheets(&info, reinterpret_cast<LPARAM>(&header)), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // Stops the test here, because building a string from a null title would crash.
    ASSERT_NE(header.pTitle, nullptr);
    EXPECT_EQ(std::u16string(header.pTitle), u"Corvo Fax");

    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(sheets(&info, 0), S_OK);
    EXPECT_EQ(info.Result, 0u) << "no page is added";
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(sheets(&info, 0), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // For this reason lParam points to a SETRESULT_INFO, whose Result has to arrive in info.
    SETRESULT_INFO set{};
    set.Result = 5;
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(sheets(&info, reinterpret_cast<LPARAM>(&set)), S_OK);
    EXPECT_EQ(info.Result, 5u);

    // Any version other than the one set above is refused, whatever the reason; Reason still holds
    // SET_RESULT from the previous step.
    info.Version = 0x0200;
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(sheets(&info, 0), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(sheets(nullptr, 0), E_FAIL);
  }
}

// Items with ids 6, 10 and 11 gain bit 0x2 and keep what they had: 0x100 becomes 0x102. Ids 7 and
// 0 stay at 0x100.
TEST(OemUITest, DocumentPropertiesHideTheColourItems) {
  Plugin ui;
  OPTITEM items[5] = {};
  const BYTE ids[5] = {6, 10, 11, 7, 0};
  for (int i = 0; i < 5; ++i) {
    items[i].DMPubID = ids[i];
    items[i].Flags = 0x100;
  }
  OEMCUIPPARAM param{};
  param.pDrvOptItems = items;
  param.cDrvOptItems = 5;
  // Runs before the document call, while the flags are still as set, so an unwanted change would
  // show.
  EXPECT_EQ(ui.p->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
  EXPECT_EQ(items[0].Flags, 0x100u) << "printer properties are left alone";
  EXPECT_EQ(ui.p->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
  const DWORD expected[5] = {0x102, 0x102, 0x102, 0x100, 0x100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i].Flags, expected[i]) << "item " << i;
  // The count stays 5 with no array behind it, so the call must look at the pointer before it
  // walks the items.
  param.pDrvOptItems = nullptr;
  EXPECT_EQ(ui.p->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
}

TEST(OemUITest, ColourProfileNamesTheProfileFile) {
  Plugin ui;
  WCHAR buffer[16];
  // The size counts bytes. The name's 14 characters and terminator take 30, yet the method asks
  // for 32, so 30 is refused and the size is raised to 32.
  ULONG size = 30;
  DWORD flags = 0;
  SetLastError(0xDEADBEEF);
  EXPECT_EQ(ui.p->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buffer, &size, &flags), E_FAIL);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  size = 32;
  EXPECT_EQ(ui.p->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, buffer, &size, &flags), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"OEMPROFILE.icm");
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(flags, QCP_PROFILEDISK);
  // The fifth argument, the query mode, is now 1: the call fails despite a large enough buffer,
  // and the marker shows that nothing was written.
  size = 32;
  buffer[0] = u'x';
  EXPECT_EQ(ui.p->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 1, buffer, &size, &flags), E_FAIL);
  EXPECT_EQ(buffer[0], u'x');
}

// A driver helper living on the test's stack: Release only counts down and never deletes. refs
// starts at 1 for the test's own hold, queries counts refused requests too, and answer = false
// makes it deny the interface.
struct Helper final : IPrintOemDriverUI {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    ++queries;
    if (answer && riid == IID_IPrintOemDriverUI) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  bool answer = true;
  int queries = 0;
  ULONG refs = 1;
};

// The refusing helper comes first, to show that a failed attempt does not stop a later one from
// being kept. Both helpers are declared outside the inner scope because the object still calls
// Release on the kept one while it is destroyed.
TEST(OemUITest, KeepsTheDriverHelperOnceAndReleasesItWithTheObject) {
  Helper refusing;
  refusing.answer = false;
  Helper helper;
  {
    Plugin ui;
    EXPECT_EQ(ui.p->PublishDriverInterface(&refusing), E_FAIL);
    EXPECT_EQ(ui.p->PublishDriverInterface(&helper), S_OK);
    // The test's own reference plus the one handed out by QueryInterface.
    EXPECT_EQ(helper.refs, 2u);
    EXPECT_EQ(ui.p->PublishDriverInterface(&helper), S_OK);
    EXPECT_EQ(helper.queries, 1) << "not asked again";
  }
  EXPECT_EQ(helper.refs, 1u);
}

// The arguments are mostly null or 0, so a slot that begins to use them before answering would
// fail here.
TEST(OemUITest, UnimplementedSlotsSaySo) {
  Plugin ui;
  DWORD result = 0;
  EXPECT_EQ(ui.p->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui.p->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, &result), E_NOTIMPL);
  EXPECT_EQ(ui.p->UpgradePrinter(1, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui.p->PrinterEvent(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui.p->DriverEvent(0, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(ui.p->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(ui.p->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui.p->QueryJobAttributes(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(ui.p->HideStandardUI(0), E_NOTIMPL);
}

}  // namespace
