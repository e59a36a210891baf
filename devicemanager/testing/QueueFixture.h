/*
 * Adds a queue with its driver and port, then opens it by name and writes the node's instance ID
 * into its PnPData printer data. A failed ASSERT leaves only this helper, so the calling test runs
 * on.
 */
#pragma once
// A print queue of the simulated spooler whose printer data names its device node.
#include <gtest/gtest.h>

#include <string>

#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"

namespace ZuDeviceManagerTest {

inline void AddQueueOfNode(const std::u16string& wsQueue, const std::u16string& wsDriver, const std::u16string& wsPort,
                           const std::u16string& wsNode) {
  std::string message;
  zu::spool::PrinterOptions options;
  options.driver = wsDriver;
  options.port = wsPort;
  ASSERT_EQ(zu::spool::AddPrinterCommand(wsQueue, options, message), 0u) << message;
  std::u16string name = wsQueue;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
  std::u16string data = wsNode;
  // The byte count takes in the terminating null, so 17 characters give 36 bytes. EXPECT lets a
  // failed write still reach ClosePrinter.
  EXPECT_EQ(SetPrinterDataExW(h, u"PnPData", u"DeviceInstanceId", REG_SZ, reinterpret_cast<LPBYTE>(data.data()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))),
            0u);
  ClosePrinter(h);
}

}  // namespace ZuDeviceManagerTest
