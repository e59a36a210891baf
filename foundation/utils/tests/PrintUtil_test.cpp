/*
 * Checks the printer helpers against a fake spooler and a temporary product configuration. The
 * fake sits behind the global spooler pointer; its public fields script the answers, and its
 * counters show whether opened queues are closed. The helpers ask twice, first without a buffer
 * for the size and then with one for the data, so the fake tells the two calls apart by the null
 * buffer and can fail either. The device tests need no spooler: they write config.ini in a
 * temporary folder, and the cached configuration has to be cleared between them.
 */
#include "foundation/utils/PrintUtil.h"

#include "foundation/utils/SxSConfig.h"
#include "foundation/utils/tests/UtilsTrace.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/File.h"
#include "platform/file/PathMap.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

using ZuUtils::CPrintUtils;
using ZuUtilsTest::HasLine;
using ZuUtilsTest::TraceOf;

namespace {

std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

// A spooler that knows a few ports and one queue's printer data; everything else goes to the layer.
class FakeSpooler : public ZuWinApi::CSpoolerApi {
 public:
  // One record of the port list. The texts are literals, so the fake does not own them.
  struct Port {
    const char16_t* name;
    const char16_t* monitor;  // null: the record has no monitor name
  };
  // Raw bytes and not a string, so that a text can lack its terminator and other types can be
  // stored too.
  struct Value {
    DWORD type;
    std::vector<BYTE> bytes;
  };

  std::vector<Port> ports;
  // Optional because 0 is a case of its own. When it is empty, the size query gives the usual
  // answer, ERROR_INSUFFICIENT_BUFFER with the size needed.
  std::optional<DWORD> firstEnumError;  // the size query fails with this (0: it succeeds)
  bool secondEnumFails = false;
  // The one name that OpenPrinterW accepts, compared letter for letter.
  std::u16string printer = u"Fax";
  std::map<std::u16string, Value> values;  // "key\value"
  DWORD sizeQueryResult = 0;               // non-zero: the size query answers this
  bool secondQueryFails = false;
  bool closeFails = false;
  // Counts attempts, refused ones included, while closes counts only calls of ClosePrinter. The
  // two are equal only if no open was refused and each queue was closed.
  int opens = 0;
  int closes = 0;

  // Layout gives the size for the first call and fills the buffer in the second, so the size
  // reported is exactly the size needed. The count of returned ports stays 0 on each path but the
  // last.
  BOOL EnumPortsW(LPWSTR, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) override {
    EXPECT_EQ(Level, 2u);
    const DWORD needed = Layout(nullptr);
    *pcReturned = 0;
    if (!pPort) {
      if (firstEnumError) {
        // Success without a buffer means that there is nothing to list; the size is not written.
        if (*firstEnumError == 0) return TRUE;
        SetLastError(*firstEnumError);
        return FALSE;
      }
      *pcbNeeded = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // The scripted failure looks like a buffer that is too small, as when a port is added between
    // the two calls.
    if (secondEnumFails || cbBuf < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    Layout(pPort);
    *pcReturned = static_cast<DWORD>(ports.size());
    return TRUE;
  }

  // The handle is the fake's own address, which lets ClosePrinter check that it gets back what was
  // handed out here.
  BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) override {
    ++opens;
    if (printer != pPrinterName) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    *phPrinter = reinterpret_cast<HANDLE>(this);
    return TRUE;
  }

  BOOL ClosePrinter(HANDLE hPrinter) override {
    EXPECT_EQ(hPrinter, reinterpret_cast<HANDLE>(this));
    ++closes;
    if (!closeFails) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }

  // Scripted failures come first, then the lookup under "key\value". Type and size are written
  // before the size check, so the caller learns them together with ERROR_MORE_DATA. For a value of
  // no bytes the size query compares 0 < 0 and returns ERROR_SUCCESS, the answer that the
  // "NoBytes" row relies on.
  DWORD GetPrinterDataExW(HANDLE, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                          LPDWORD pcbNeeded) override {
    if (!pData && sizeQueryResult != 0) return sizeQueryResult;
    if (pData && secondQueryFails) return ERROR_INVALID_HANDLE;
    auto it = values.find(std::u16string(pKeyName) + u"\\" + pValueName);
    if (it == values.end()) return ERROR_FILE_NOT_FOUND;
    *pType = it->second.type;
    *pcbNeeded = static_cast<DWORD>(it->second.bytes.size());
    if (nSize < it->second.bytes.size()) return ERROR_MORE_DATA;
    if (!it->second.bytes.empty()) std::memcpy(pData, it->second.bytes.data(), it->second.bytes.size());
    return ERROR_SUCCESS;
  }

  // Stores the text as REG_SZ bytes: "Tonerra" takes 14 bytes, or 16 with its terminator. The
  // length comes from size(), so a null inside the text is kept.
  void SetText(const std::u16string& name, const std::u16string& text, bool terminated) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.c_str()),
                            reinterpret_cast<const BYTE*>(text.c_str() + text.size() + (terminated ? 1 : 0)));
    values[u"PrinterDriverData\\" + name] = {REG_SZ, bytes};
  }

 private:
  // The records followed by their strings; with a null buffer only the size.
  DWORD Layout(LPBYTE pBuffer) const {
    // The strings start behind the whole array of records, and the record fields point into the
    // same buffer. The size pass and the filling pass run the same code, so they can't disagree
    // about the offsets.
    size_t offset = ports.size() * sizeof(PORT_INFO_2W);
    // Without a buffer it returns null but still moves the offset, which is how the size is added
    // up: "LPT1:" takes (5 + 1) * 2 = 12 bytes. A null text takes no room and leaves its field
    // null.
    auto place = [&](const char16_t* text) -> LPWSTR {
      if (!text) return nullptr;
      const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR);
      LPWSTR p = pBuffer ? reinterpret_cast<LPWSTR>(pBuffer + offset) : nullptr;
      if (p) std::memcpy(p, text, bytes);
      offset += bytes;
      return p;
    };
    for (size_t i = 0; i < ports.size(); ++i) {
      PORT_INFO_2W record{};
      record.pPortName = place(ports[i].name);
      record.pMonitorName = place(ports[i].monitor);
      record.pDescription = place(u"port");
      if (pBuffer) std::memcpy(pBuffer + i * sizeof(PORT_INFO_2W), &record, sizeof record);
    }
    return static_cast<DWORD>(offset);
  }
};

// Puts the fake behind the global pointer with four ports, the last of them without a monitor
// name. The saved pointer goes back even after a test that set the global one to null.
class PrintUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = ZuWinApi::g_pSpoolerApi;
    ZuWinApi::g_pSpoolerApi = &m_spooler;
    m_spooler.ports = {{u"LPT1:", u"Local Port"},
                       {u"USB001", u"USB Monitor"},
                       {u"WSD-7f3a", u"WSD Port Monitor"},
                       {u"NUL:", nullptr}};
  }
  void TearDown() override { ZuWinApi::g_pSpoolerApi = m_saved; }

  FakeSpooler m_spooler;
  ZuWinApi::ISpoolerApi* m_saved = nullptr;
};

// A port that is not listed, an empty name and a record without a monitor all return S_OK, so only
// the untouched string tells the caller that nothing was found.
TEST_F(PrintUtils, MonitorOfAPortIsFoundWhateverTheLetterCase) {
  struct Case {
    const char16_t* port;
    const char16_t* monitor;  // null: the out string stays as it was
  } cases[] = {
      {u"USB001", u"USB Monitor"},  {u"usb001", u"USB Monitor"}, {u"wsd-7F3A", u"WSD Port Monitor"},
      {u"LPT1:", u"Local Port"},    {u"USB002", nullptr},        {u"", nullptr},
      {u"NUL:", nullptr},  // a record without monitor name
  };
  for (const auto& c : cases) {
    std::u16string monitor = u"untouched";
    EXPECT_EQ(CPrintUtils::GetMonitorNameFromPortName(c.port, monitor), S_OK) << Show(c.port);
    EXPECT_EQ(monitor, c.monitor ? c.monitor : u"untouched") << Show(c.port);
  }
}

// An error of the size query becomes an HRESULT: ERROR_ACCESS_DENIED is 5 and gives 0x80070005,
// ERROR_CALL_NOT_IMPLEMENTED is 120 and gives 0x80070078. A failure of the second enumeration is
// not reported; the call returns S_OK and leaves the string alone.
TEST_F(PrintUtils, MonitorLookupFailures) {
  struct Case {
    const char* name;
    std::optional<DWORD> firstEnumError;
    bool secondEnumFails;
    bool noSpooler;
    HRESULT result;
  } cases[] = {
      {"no spooler wrapper", std::nullopt, false, true, E_FAIL},
      {"first enumeration denied", ERROR_ACCESS_DENIED, false, false, static_cast<HRESULT>(0x80070005)},
      {"first enumeration not implemented", ERROR_CALL_NOT_IMPLEMENTED, false, false,
       static_cast<HRESULT>(0x80070078)},
      {"nothing to list", 0u, false, false, S_OK},
      {"second enumeration fails", std::nullopt, true, false, S_OK},
  };
  for (const auto& c : cases) {
    m_spooler.firstEnumError = c.firstEnumError;
    m_spooler.secondEnumFails = c.secondEnumFails;
    // Set anew in each row, so the null pointer of the first row does not carry over to the next.
    ZuWinApi::g_pSpoolerApi = c.noSpooler ? nullptr : &m_spooler;
    std::u16string monitor = u"untouched";
    std::vector<std::string> lines =
        TraceOf([&] { EXPECT_EQ(CPrintUtils::GetMonitorNameFromPortName(u"USB001", monitor), c.result) << c.name; });
    EXPECT_EQ(monitor, u"untouched") << c.name;
    if (c.noSpooler) {
      EXPECT_TRUE(HasLine(lines, "CPrintUtils::GetMonitorNameFromPortName - g_pSpoolerApi = 0"))
          << ZuLogging::testing::Join(lines);
    }
  }
}

TEST_F(PrintUtils, MonitorFoundIsTraced) {
  std::u16string monitor;
  std::vector<std::string> lines =
      TraceOf([&] { EXPECT_EQ(CPrintUtils::GetMonitorNameFromPortName(u"wsd-7f3a", monitor), S_OK); });
  EXPECT_TRUE(HasLine(lines, "szPortMonitorName = WSD Port Monitor")) << ZuLogging::testing::Join(lines);
  // The port is found in spite of the letter case, but its record has no monitor name; that is
  // traced and not returned as an error.
  lines = TraceOf([&] { EXPECT_EQ(CPrintUtils::GetMonitorNameFromPortName(u"nul:", monitor), S_OK); });
  EXPECT_TRUE(HasLine(lines, "pPorts[i].pMonitorName is NULL")) << ZuLogging::testing::Join(lines);
}

// One terminator at the end is dropped if present and not missed if absent, so 16 and 14 bytes
// both give "Tonerra". A null inside the text stays. REG_EXPAND_SZ is refused like the types that
// are not text.
TEST_F(PrintUtils, PrinterDataValues) {
  m_spooler.SetText(u"Terminated", u"Tonerra", true);
  m_spooler.SetText(u"Unterminated", u"Tonerra", false);
  m_spooler.SetText(u"EmptyWithTerminator", u"", true);
  m_spooler.SetText(u"NoBytes", u"", false);
  // The length 3 is given because a string built from the literal alone would end at the inner
  // null.
  m_spooler.SetText(u"Inner", std::u16string(u"a\0b", 3), true);
  // The bytes are in little-endian order, so this is the number 1; the list below is the letter a
  // followed by two null characters.
  m_spooler.values[u"PrinterDriverData\\Number"] = {REG_DWORD, {1, 0, 0, 0}};
  m_spooler.values[u"PrinterDriverData\\List"] = {REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0}};
  m_spooler.values[u"PrinterDriverData\\Bytes"] = {REG_BINARY, {1, 2, 3}};
  m_spooler.values[u"PrinterDriverData\\Expand"] = {REG_EXPAND_SZ, {'a', 0, 0, 0}};
  struct Case {
    const char16_t* name;
    DWORD result;
    std::u16string value;  // after the call (it starts as "old")
  } cases[] = {
      {u"Terminated", 0, u"Tonerra"},
      {u"Unterminated", 0, u"Tonerra"},
      {u"EmptyWithTerminator", 0, u""},
      {u"Inner", 0, std::u16string(u"a\0b", 3)},
      {u"Number", ERROR_BAD_ARGUMENTS, u"old"},
      {u"List", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Bytes", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Expand", ERROR_BAD_ARGUMENTS, u"old"},
      {u"Missing", ERROR_FILE_NOT_FOUND, u"old"},
      // A spooler that answers the size query of an empty value with success: "any other result".
      {u"NoBytes", ERROR_INVALID_FUNCTION, u"old"},
  };
  for (const auto& c : cases) {
    std::u16string value = u"old";
    EXPECT_EQ(CPrintUtils::GetPrinterDataValue(u"Fax", u"PrinterDriverData", c.name, value), c.result)
        << Show(c.name);
    EXPECT_EQ(value, c.value) << Show(c.name);
  }
  EXPECT_EQ(m_spooler.opens, m_spooler.closes) << "every open queue is closed";
}

// Empty arguments are refused before the printer is opened, hence zero opens. ERROR_ACCESS_DENIED
// from the size query reaches the caller unchanged, while ERROR_INVALID_HANDLE from either query
// comes out as ERROR_INVALID_FUNCTION.
TEST_F(PrintUtils, PrinterDataFailures) {
  m_spooler.SetText(u"DeviceType", u"Tonerra", true);
  struct Case {
    const char* name;
    const char16_t* printer;
    const char16_t* key;
    const char16_t* value;
    DWORD sizeQueryResult;
    bool secondQueryFails;
    DWORD result;
    int opens;
  } cases[] = {
      {"empty printer name", u"", u"PrinterDriverData", u"DeviceType", 0, false, ERROR_INVALID_PARAMETER, 0},
      {"empty key", u"Fax", u"", u"DeviceType", 0, false, ERROR_INVALID_PARAMETER, 0},
      {"empty value name", u"Fax", u"PrinterDriverData", u"", 0, false, ERROR_INVALID_PARAMETER, 0},
      {"missing printer", u"Other", u"PrinterDriverData", u"DeviceType", 0, false, ERROR_INVALID_PARAMETER, 1},
      {"access denied", u"Fax", u"PrinterDriverData", u"DeviceType", ERROR_ACCESS_DENIED, false,
       ERROR_ACCESS_DENIED, 1},
      {"bad handle on the size query", u"Fax", u"PrinterDriverData", u"DeviceType", ERROR_INVALID_HANDLE, false,
       ERROR_INVALID_FUNCTION, 1},
      {"second query fails", u"Fax", u"PrinterDriverData", u"DeviceType", 0, true, ERROR_INVALID_FUNCTION, 1},
  };
  for (const auto& c : cases) {
    m_spooler.opens = m_spooler.closes = 0;
    m_spooler.sizeQueryResult = c.sizeQueryResult;
    m_spooler.secondQueryFails = c.secondQueryFails;
    std::u16string value = u"old";
    EXPECT_EQ(CPrintUtils::GetPrinterDataValue(c.printer, c.key, c.value, value), c.result) << c.name;
    EXPECT_EQ(value, u"old") << c.name;
    EXPECT_EQ(m_spooler.opens, c.opens) << c.name;
    // One close is due only if the open succeeded. The row "missing printer" tries one open, gets
    // no handle and must not close anything.
    EXPECT_EQ(m_spooler.closes, c.opens == 1 && m_spooler.printer == c.printer ? 1 : 0) << c.name;
  }
}

// The value has been read by the time the queue is closed, so the failure is only traced; 6 is
// ERROR_INVALID_HANDLE.
TEST_F(PrintUtils, FailedCloseIsTracedAndKeepsTheResult) {
  m_spooler.SetText(u"DeviceType", u"Tonerra", true);
  m_spooler.closeFails = true;
  std::u16string value;
  std::vector<std::string> lines = TraceOf([&] {
    EXPECT_EQ(CPrintUtils::GetPrinterDataValue(u"Fax", u"PrinterDriverData", u"DeviceType", value), 0u);
  });
  EXPECT_EQ(value, u"Tonerra");
  EXPECT_TRUE(HasLine(lines, "ClosePrinter failed with err = 6")) << ZuLogging::testing::Join(lines);
}

// The product configuration of a temporary product folder; a null identifier leaves HardwareID out.
class MyDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the folder is set, so that neither a folder nor a cached value of an earlier
    // test is used.
    ZuUtils::CSxSConfig::ResetForTesting();
    m_folder = zu::ToWindowsPath(zu::testing::MakeTempDir("product"));
    ZuUtils::CSxSConfig::SetProductFolder(m_folder);
  }
  void TearDown() override { ZuUtils::CSxSConfig::ResetForTesting(); }
  // A null value makes WritePrivateProfileStringW delete the entry, which is how a row without an
  // identifier is set up. A failed ASSERT leaves only this helper; the calling test goes on.
  void Configure(const char16_t* hardwareID) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"HardwareID", hardwareID,
                                           (m_folder + u"\\config.ini").c_str()));
  }
  std::u16string m_folder;
};

// The model part is what follows the first backslash, so "USBPRINT\ABC\1" is compared as "ABC\1".
// The whole part must match, neither shorter nor longer. An empty part matches only when nothing
// is configured.
TEST_F(MyDevice, ModelPartIsComparedWithTheConfiguredIdentifier) {
  struct Case {
    const char16_t* configured;  // null: no HardwareID
    const char16_t* identifier;
    bool mine;
  } cases[] = {
      {u"modelx", u"USBPRINT\\ModelX", true},
      {u"ModelX", u"ModelX", true},  // no backslash: compared whole
      {u"ModelX", u"modelx", true},
      {u"ABC\\1", u"USBPRINT\\ABC\\1", true},
      {u"ModelX", u"USBPRINT\\ModelXY", false},
      {u"ModelX", u"USBPRINT\\Model", false},
      {u"ModelX", u"WSDPRINT\\", false},
      {nullptr, u"WSDPRINT\\", true},  // empty model part, no configured value
      {nullptr, u"", true},
      {nullptr, u"USBPRINT\\ModelX", false},
      {u"Mod\u00C9le", u"USBPRINT\\mod\u00E9le", false},  // only A-Z fold
  };
  for (const auto& c : cases) {
    // Without this the identifier read for an earlier row would still be used, since a cached
    // value outlives a change of config.ini.
    ZuUtils::CSxSConfig::ClearCache();
    ZuUtils::CSxSConfig::SetProductFolder(m_folder);
    Configure(c.configured);
    EXPECT_EQ(CPrintUtils::IsThisMydevice(c.identifier), c.mine)
        << Show(c.identifier) << " against " << (c.configured ? Show(c.configured) : "none");
  }
}

// The file goes from no identifier to ModelX and then to ModelY. ModelX is picked up because
// nothing was cached before it, but ModelY is seen only after ClearCache, so code that changes the
// identifier at run time has to clear the cache.
TEST_F(MyDevice, ConfiguredIdentifierIsCachedUntilTheCacheIsCleared) {
  Configure(nullptr);
  EXPECT_FALSE(CPrintUtils::IsThisMydevice(u"USBPRINT\\ModelX"));
  Configure(u"ModelX");
  EXPECT_TRUE(CPrintUtils::IsThisMydevice(u"USBPRINT\\ModelX")) << "an empty cache is read again";
  Configure(u"ModelY");
  EXPECT_TRUE(CPrintUtils::IsThisMydevice(u"USBPRINT\\ModelX")) << "a value once read stays";
  ZuUtils::CSxSConfig::ClearCache();
  ZuUtils::CSxSConfig::SetProductFolder(m_folder);
  EXPECT_TRUE(CPrintUtils::IsThisMydevice(u"USBPRINT\\ModelY"));
}

}  // namespace
