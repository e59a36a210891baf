// Printer device contexts: documents into spooler jobs through a host's recorder, and the calls out of order.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/FreshSpooler.h"

namespace {

// Called for its effect: the initialiser runs before main, so the hook is installed before the
// first test starts.
const bool kFreshSpooler = zu::testing::InstallFreshSpoolerPerTest();

// Writes each call as one readable line.
class LineRecorder : public zu::gdi::SpoolRecorder {
 public:
  // Records the length instead of the UTF-16 text, so the document "Memo" shows up as "doc 4".
  std::vector<BYTE> StartDoc(std::u16string_view name) override { return Line("doc " + std::to_string(name.size())); }
  // The text is built from pointer and size, not as a C string, so zero bytes inside the input
  // survive.
  std::vector<BYTE> Escape(int escape, const void* input, size_t size) override {
    return Line("esc " + std::to_string(escape) + " " + std::string(static_cast<const char*>(input), size));
  }
  std::vector<BYTE> Page(const BYTE* image, size_t size) override {
    return Line("page " + std::string(reinterpret_cast<const char*>(image), size));
  }
  std::vector<BYTE> EndDoc(bool aborted) override { return Line(aborted ? "aborted" : "end"); }

 private:
  // No separator is added, so the records of successive calls run together in the job's data.
  static std::vector<BYTE> Line(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }
};

std::shared_ptr<zu::gdi::SpoolRecorder> MakeLineRecorder() {
  return std::make_shared<LineRecorder>();
}

// "<no job>" keeps a job that cannot be read apart from one that exists but holds no bytes, which
// gives an empty string.
std::string Spooled(DWORD job) {
  std::vector<BYTE> data;
  if (zu::spool::ReadSpoolData(u"Fax", job, data) != ERROR_SUCCESS) return "<no job>";
  return std::string(data.begin(), data.end());
}

class PrinterDCTest : public ::testing::Test {
 protected:
  // The printer must exist before CreateDCW can open it by name. The recorder factory is set
  // globally, so TearDown clears it again for tests outside this fixture.
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    zu::gdi::SetSpoolRecorderFactory(&MakeLineRecorder);
  }
  void TearDown() override { zu::gdi::SetSpoolRecorderFactory(nullptr); }
};

TEST_F(PrinterDCTest, ADocumentGoesIntoOneJobInCallOrder) {
  HDC hdc = CreateDCW(nullptr, u"Fax", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr) << GetLastError();
  EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
  DOCINFOW di{sizeof(DOCINFOW), u"Memo", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &di);
  ASSERT_GT(job, 0);
  EXPECT_EQ(zu::gdi::PrinterJobId(hdc), static_cast<DWORD>(job));
  // The input has a zero in the middle and a length of 3, which checks that the length decides and
  // not the terminator.
  EXPECT_EQ(ExtEscape(hdc, 102451, 3, "a\0b", 0, nullptr), 1);
  EXPECT_EQ(StartPage(hdc), 1);
  // Refused between StartPage and EndPage. After EndPage the same call succeeds and returns the
  // handle it was given.
  EXPECT_EQ(ResetDCW(hdc, nullptr), nullptr) << "not inside a page";
  EXPECT_TRUE(zu::gdi::PrintPageImage(hdc, reinterpret_cast<const BYTE*>("BM.."), 4));
  EXPECT_EQ(EndPage(hdc), 1);
  EXPECT_EQ(ResetDCW(hdc, nullptr), hdc);
  EXPECT_EQ(EndDoc(hdc), 1);
  // The count of 19 is needed because the literal contains a zero: "doc 4" is 5 characters, and
  // "esc 102451 " plus three input bytes is 14.
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), std::string("doc 4esc 102451 a\0b", 19) + "page BM..end");
  EXPECT_EQ(zu::gdi::PrinterJobId(hdc), 0u);
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(PrinterDCTest, CallsOutOfOrderFail) {
  HDC hdc = CreateDCW(nullptr, u"Fax", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  // A marker value, so the check below proves that the failing call itself set the error.
  SetLastError(0xDEADBEEF);
  EXPECT_EQ(ExtEscape(hdc, 102451, 1, "x", 0, nullptr), SP_ERROR) << "no document";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);
  EXPECT_FALSE(zu::gdi::PrintPageImage(hdc, reinterpret_cast<const BYTE*>("BM"), 2));
  DOCINFOW di{sizeof(DOCINFOW), u"Memo", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &di), 0);
  EXPECT_EQ(StartDocW(hdc, &di), SP_ERROR) << "one document at a time";
  // A document is open by now, so these two fail on their arguments alone: a negative length, then
  // four bytes claimed at a null pointer.
  EXPECT_EQ(ExtEscape(hdc, 1, -1, "x", 0, nullptr), SP_ERROR);
  EXPECT_EQ(ExtEscape(hdc, 1, 4, nullptr, 0, nullptr), SP_ERROR);
  EXPECT_FALSE(zu::gdi::PrintPageImage(hdc, reinterpret_cast<const BYTE*>("BM"), 2)) << "outside a page";
  EXPECT_EQ(EndPage(hdc), SP_ERROR);
  EXPECT_EQ(AbortDoc(hdc), 1);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(ExtEscape(hdc, 1, 1, "x", 0, nullptr), SP_ERROR) << "a deleted context";
  // A memory context is a valid handle but has no printer behind it, so the escape is refused
  // there too.
  EXPECT_EQ(ExtEscape(CreateCompatibleDC(nullptr), 1, 1, "x", 0, nullptr), SP_ERROR) << "no printer context";
  EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
}

TEST_F(PrinterDCTest, DeletingTheContextAbortsItsDocument) {
  HDC hdc = CreateDCW(nullptr, u"Fax", nullptr, nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"Memo", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &di);
  ASSERT_GT(job, 0);
  // Leaves both the page and the document open, so DeleteDC has to end them itself.
  EXPECT_EQ(StartPage(hdc), 1);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "<no job>") << "the aborted job is deleted";
}

TEST_F(PrinterDCTest, WithoutARecorderEscapesAreNotSupported) {
  // Cleared before the context is created and the document started, so neither step can pick up
  // the recorder from SetUp.
  zu::gdi::SetSpoolRecorderFactory(nullptr);
  HDC hdc = CreateDCW(nullptr, u"Fax", nullptr, nullptr);
  DOCINFOW di{sizeof(DOCINFOW), u"Memo", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &di);
  ASSERT_GT(job, 0);
  // 0 means the escape is not supported, which differs from SP_ERROR, the negative answer for a
  // call that failed.
  EXPECT_EQ(ExtEscape(hdc, 102451, 1, "x", 0, nullptr), 0);
  EXPECT_EQ(StartPage(hdc), 1);
  SetLastError(0xDEADBEEF);
  EXPECT_FALSE(zu::gdi::PrintPageImage(hdc, reinterpret_cast<const BYTE*>("BM"), 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(EndPage(hdc), 1);
  EXPECT_EQ(EndDoc(hdc), 1);
  // Pages and document still succeed without a recorder. The job exists and is empty, so the
  // result is "" and not "<no job>".
  EXPECT_EQ(Spooled(static_cast<DWORD>(job)), "");
  DeleteDC(hdc);
}

}  // namespace
