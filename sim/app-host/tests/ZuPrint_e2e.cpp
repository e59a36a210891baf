// One command prints a document to a fax queue: zu-print runs the user-interface plug-in's events around the
// spooled document, the status monitor starts through rundll32, zu-unidrv plays the job through the rendering
// plug-in, and the fax goes to the scripted fax service; the monitor shows it sent and closes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/tests/SpoolTestUtil.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

void SetText(const std::u16string& value, const std::u16string& text) {
  std::vector<BYTE> data(reinterpret_cast<const BYTE*>(text.c_str()),
                         reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
  ASSERT_EQ(zu::spool::SetPrinterData(u"Fax", u"PrinterDriverData", value, REG_SZ, data), ERROR_SUCCESS);
}

// A white 1728 x 300 page with a black block.
void WritePage(const std::string& path, int top) {
  const int w = 1728, h = 300;
  std::string rows(static_cast<size_t>(w) * h * 3, '\xFF');
  for (int y = top; y < top + 50; ++y)
    for (int x = 100; x < 600; ++x) rows.replace((static_cast<size_t>(y) * w + x) * 3, 3, 3, '\0');
  std::ofstream(path, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n" << rows;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ZuPrintEndToEnd, ADocumentIsFaxedAndTheMonitorShowsItSent) {
  zu::spool::testing::AddPrinterNamed(u"Fax");
  SetText(u"AssociatedPrintDriverName", u"ABC123:NW");
  const std::string dir = zu::testing::MakeTempDir("e2e files");
  const std::string calls = dir + "/calls.txt";
  std::ofstream(dir + "/fax.script") << "station Demo 5550100\ncalls " << calls << "\n";
  setenv("ZU_FAX_SCRIPT", (dir + "/fax.script").c_str(), 1);
  // The job is the spooler's first: the window closes once its recipient is sent (or after 30 s without).
  std::ofstream(dir + "/status.script") << "args Call : uint\nexe Console 0\non Call id=1 do exe WaitEntry 1 0 6 ; exe Close\n";
  setenv("ZU_UI_SCRIPT_DovecastStatusUI", (dir + "/status.script").c_str(), 1);
  std::ofstream(dir + "/dialog.script") << "device 127.0.0.7:NW\n";
  WritePage(dir + "/page1.ppm", 40);
  WritePage(dir + "/page2.ppm", 200);

  const zu::testing::ToolOutcome run = zu::testing::RunTool(
      ZU_PRINT, {"-d", "Fax", "--to", "5551234", "--dialog-script", dir + "/dialog.script", "--reset-dc", "--module",
                 ZU_RENDER_PLUGIN_PROBE, "--rundll32", ZU_RUNDLL32, dir + "/page1.ppm", dir + "/page2.ppm"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "job 1 on \"Fax\"")) << run.out;
  EXPECT_TRUE(Has(run.out, "Escape 102451")) << "the settings reached the rendering side";
  EXPECT_TRUE(Has(run.out, "pages: 2")) << run.out;
  EXPECT_TRUE(Has(run.out, "result: TRUE")) << run.out;
  EXPECT_TRUE(Has(run.out, "zu-unidrv: exit 0")) << run.out;
  const std::string sent = zu::testing::ReadWholeFile(calls);
  EXPECT_TRUE(Has(sent, "set_FaxTxPhoneNumber 5551234 0")) << sent;
  EXPECT_TRUE(Has(sent, "SendFaxPageImage")) << sent;

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string log;
  while (std::chrono::steady_clock::now() < until && !Has(log, "Window closed")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = zu::testing::ReadWholeFile(dir + "/status.log");
  }
  EXPECT_TRUE(Has(log, "job=1 recipient=0") && Has(log, "status=\"Sent\"")) << log;
  EXPECT_TRUE(Has(log, "exe WaitEntry 1 0 6 -> shown")) << log;
  EXPECT_TRUE(Has(log, "Window closed")) << log;
}

}  // namespace
