/*
 * Prepares a spooler for a test and reads back what it holds. AddPrinterNamed brings in the driver
 * and port that a printer depends on; Printer then opens it, and its handle goes to StartJob, Jobs
 * and JobStatus. Failed set-up is reported through gtest's assertions, while a failed open, job
 * start or status query is left as a value for the test to check.
 */
#pragma once
// Set-up shared by the spooler's tests: printers with their driver and port, handles that close themselves,
// two-call queries into a buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Handle.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolText.h"
#include "platform/spooler/Spooler.h"

namespace zu::spool::testing {

inline void AddDriverNamed(const std::u16string& name) {
  std::u16string n = name;
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = n.data();
  // The ASSERT leaves only this function: a caller goes on after a failure unless it checks for
  // one itself.
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&info))) << GetLastError();
}

// A printer with a driver and a port of its own (made when missing).
inline void AddPrinterNamed(const std::u16string& name, const std::u16string& port = u"USB001",
                            const std::u16string& driver = u"Dovecast Fax", DWORD attributes = 0) {
  // Looked up first, so that a second printer can share the driver and port the first one made.
  DriverRecord d;
  if (LoadDriver(driver, d) != ERROR_SUCCESS) {
    AddDriverNamed(driver);
  }
  PortRecord p;
  if (LoadPort(port, p) != ERROR_SUCCESS) {
    ASSERT_EQ(AddPort(port, u""), ERROR_SUCCESS);
  }
  std::u16string n = name, po = port, dr = driver;
  PRINTER_INFO_2W info{};
  info.pPrinterName = n.data();
  info.pPortName = po.data();
  info.pDriverName = dr.data();
  info.Attributes = attributes;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
}

// Keeps a refused open instead of failing the test: get() is then null and Error() has the code.
class Printer {
 public:
  explicit Printer(const std::u16string& name, DWORD access = 0, DEVMODEW* devMode = nullptr) {
    std::u16string n = name;
    PRINTER_DEFAULTSW defaults{nullptr, devMode, access};
    if (!OpenPrinterW(n.data(), &m_h, access || devMode ? &defaults : nullptr)) {
      m_error = GetLastError();
      m_h = nullptr;
    }
  }
  ~Printer() {
    if (m_h) ClosePrinter(m_h);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return m_h; }
  DWORD Error() const { return m_error; }

 private:
  HANDLE m_h = nullptr;
  DWORD m_error = 0;
};

// The records of an enumeration, as its two calls give them.
template <class Call>
std::vector<BYTE> Enumerate(DWORD& count, Call call) {
  DWORD needed = 0;
  count = 0;
  // Success without a buffer means that there was nothing to return.
  if (call(nullptr, 0, &needed, &count)) return {};
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  EXPECT_TRUE(call(buf.data(), needed, &needed, &count)) << GetLastError();
  // Pointers inside the records lead into this buffer, so the caller keeps it for as long as it
  // reads them.
  return buf;
}

inline std::vector<BYTE> Jobs(HANDLE h, DWORD level, DWORD& count, DWORD first = 0, DWORD max = 100) {
  return Enumerate(count, [&](BYTE* b, DWORD cb, DWORD* needed, DWORD* returned) {
    return EnumJobsW(h, first, max, level, b, cb, needed, returned);
  });
}

inline DWORD StartJob(HANDLE h, const std::u16string& document) {
  std::u16string d = document;
  DOC_INFO_1W doc{d.data(), nullptr, nullptr};
  return StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
}

// 0xFFFFFFFF stands for a job that could not be read, since 0 is a valid status.
inline DWORD JobStatus(HANDLE h, DWORD id) {
  DWORD needed = 0;
  if (GetJobW(h, id, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0xFFFFFFFF;
  std::vector<BYTE> buf(needed);
  if (!GetJobW(h, id, 1, buf.data(), needed, &needed)) return 0xFFFFFFFF;
  return reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status;
}

}  // namespace zu::spool::testing
