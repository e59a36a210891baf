// Reference counting of disposable objects, the live-object set and its leak report at process exit.
#include "foundation/utils/Disposable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "foundation/logging/LogKinds.h"
#include "foundation/testing/ChildProcess.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"

namespace ZuUtils {
namespace {

// Virtual inheritance gives CService a single IDisposable part shared by both interfaces, so
// AddRef and Dispose mean the same object and count whichever interface pointer they are called
// through.
class IFirst : public virtual IDisposable {
 public:
  virtual int First() = 0;
};

class ISecond : public virtual IDisposable {
 public:
  virtual int Second() = 0;
};

// Counts its destructions, so that a test sees a delete (and a second delete) happen.
class CService : public IDisposableImpl, public IFirst, public ISecond {
 public:
  // Without a counter the destructor reports nothing. A counter that is passed in must outlive the
  // object, since the destructor writes to it.
  explicit CService(std::atomic<int>* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
  ~CService() override {
    if (m_pDestroyed) ++*m_pDestroyed;
  }
  int First() override { return 1; }
  int Second() override { return 2; }

 private:
  std::atomic<int>* m_pDestroyed;
};

// Keeps the pointer and not a copy of the text, so the name must live as long as the object. For
// objects left at process exit that means until the report is written, which string literals
// satisfy.
class CNamed : public IDisposableImpl {
 public:
  explicit CNamed(const char* pszName) : m_pszName(pszName) {}
  const char* GetTypeName() const override { return m_pszName; }

 private:
  const char* m_pszName;
};

TEST(DisposableTest, OneAddRefAndOneDisposeDeleteTheObject) {
  // The set is shared by the whole process and may hold other objects already, so the tests
  // compare with this starting count instead of with zero.
  const size_t before = CDisposableSet::GetCount();
  std::atomic<int> destroyed{0};
  CService* pService = new CService(&destroyed);
  // Construction takes no reference: the count starts at 0 and the creator has to call AddRef.
  // From there it runs 1, 2, 1, 0, and the Dispose that reaches 0 deletes the object.
  EXPECT_EQ(0, pService->GetRefCount());
  EXPECT_EQ(before + 1, CDisposableSet::GetCount());
  EXPECT_EQ(1, pService->AddRef());
  EXPECT_EQ(2, static_cast<IFirst*>(pService)->AddRef());
  EXPECT_EQ(1, static_cast<ISecond*>(pService)->Dispose()) << "both interfaces share one count";
  EXPECT_EQ(0, destroyed);
  // A const pointer can release the last reference too. The returned 0 is still usable, but
  // pService dangles from here on.
  EXPECT_EQ(0, static_cast<const IFirst*>(pService)->Dispose());
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(before, CDisposableSet::GetCount());
}

TEST(DisposableTest, NoAutoDeleteKeepsTheObjectAtCountZero) {
  const size_t before = CDisposableSet::GetCount();
  std::atomic<int> destroyed{0};
  CService* pService = new CService(&destroyed);
  pService->SetNoAutoDelete(true);
  EXPECT_TRUE(pService->GetNoAutoDelete());
  pService->AddRef();
  EXPECT_EQ(0, pService->Dispose());
  EXPECT_EQ(0, destroyed);
  EXPECT_EQ(before + 1, CDisposableSet::GetCount());
  EXPECT_EQ(2, pService->Second()) << "still alive";
  // With automatic deletion off, whoever holds the pointer must delete the object. Its destruction
  // is also what takes it out of the set: the count is still one higher just before this line.
  delete pService;
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(before, CDisposableSet::GetCount());
}

// No code page is involved. Each char is converted as a number, and where char is signed the byte
// E9 is -23, which becomes FFE9 in 16 bits. A null name gives an empty text.
TEST(DisposableTest, TypeNamesAreWidenedByteByByte) {
  struct Case {
    const char* name;  // null: the class gives none
    std::u16string expected;
  } const cases[] = {
      {nullptr, u""},
      {"", u""},
      {"CFaxJob", u"CFaxJob"},
      {kZuTypeNameDisabled, u"<GetTypeName(): class identification disabled, refer to IDisposableImpl>"},
      {"\xE9", std::u16string(1, char16_t(0xFFE9))},
  };
  for (const Case& c : cases) {
    // An object on the stack works as long as nobody counts references on it; a Dispose down to 0
    // would try to delete it.
    CNamed named(c.name);
    EXPECT_EQ(c.expected, named.GetWideTypeName()) << (c.name ? c.name : "(null)");
  }
  CService service;
  EXPECT_EQ(u"", service.GetWideTypeName()) << "IDisposableImpl gives no name";
}

// Two references are released by two threads at nearly the same moment. The rounds repeat this
// because a single run may not overlap; a count of 0 afterwards would mean a lost delete, 2 a
// double one.
TEST(DisposableTest, ConcurrentLastReleasesDeleteExactlyOnce) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> destroyed{0};
    CService* pService = new CService(&destroyed);
    pService->AddRef();
    pService->AddRef();
    // Holds the threads in a loop until both have been started, which brings their Dispose calls
    // close together.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        pService->Dispose();
      });
    go = true;
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(1, destroyed) << "round " << round;
  }
}

TEST(DisposableTest, ConcurrentCountingKeepsEveryReference) {
  std::atomic<int> destroyed{0};
  CService* pService = new CService(&destroyed);
  // This reference stays for the whole run, so the count moves between 1 and 5 and the loops
  // cannot delete the object. Any lost update among the 1200 pairs would leave a number other than
  // 1.
  pService->AddRef();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([pService] {
      for (int n = 0; n < 300; ++n) {
        pService->AddRef();
        pService->Dispose();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(1, pService->GetRefCount());
  EXPECT_EQ(0, destroyed);
  pService->Dispose();
  EXPECT_EQ(1, destroyed);
}

// An IDisposable that is no CDisposable, entered in the set by hand.
class CForeign : public IDisposable {
 public:
  LONG Dispose() override { return 0; }
  LONG Dispose() const override { return 0; }
  LONG AddRef() override { return 1; }
  LONG AddRef() const override { return 1; }
  void SetNoAutoDelete(bool) override {}
  bool GetNoAutoDelete() override { return false; }
};

// Names the environment variable that carries the log path from the parent process to the child;
// the child needs it set.
constexpr const char* kLeakLogVariable = "ZU_TEST_LEAK_LOG";

// The child's part: tracing into the parent's file, objects left alive on purpose, and an ordinary exit.
void LeaveObjectsBehind() {
  const std::u16string wsLog = zu::ToWindowsPath(std::getenv(kLeakLogVariable));
  // Comes before the first object is created, so that the objects' own trace lines reach the file
  // as well.
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"Utils"),
                                ZuLogging::kLogEntry | ZuLogging::kLogExit | ZuLogging::kLogInfo |
                                    ZuLogging::kLogError | ZuLogging::kLogException,
                                0, 0, wsLog);
  (new CNamed("CLeakyNamed"))->AddRef();
  CNamed* pNamed = new CNamed("CLeakyNamed");
  pNamed->AddRef();
  pNamed->AddRef();
  (new CNamed(kZuTypeNameDisabled))->AddRef();
  (new CService())->AddRef();
  // Goes from 1 back to 0 without being deleted, so the report must show a live object with a
  // count of 0.
  CNamed* pKept = new CNamed("CKeptAtZero");
  pKept->SetNoAutoDelete(true);
  pKept->AddRef();
  pKept->Dispose();
  CDisposableSet::Track(new CForeign, true);
  // The counterpart to the others: released properly, it must appear in the trace but not in the
  // report.
  CNamed* pTemporary = new CNamed("CTemporary");
  pTemporary->AddRef();
  pTemporary->Dispose();
}

// The child leaves its objects on purpose; a leak checker of a sanitizer build must let it end normally.
std::string LeaksAllowed() {
  // Options already set are kept and the new one is appended after a colon, where it overrides an
  // earlier value of the same option. Unset or empty options give just "detect_leaks=0".
  const char* pszOptions = std::getenv("ASAN_OPTIONS");
  return (pszOptions && *pszOptions ? std::string(pszOptions) + ":" : std::string()) + "detect_leaks=0";
}

// Runs in two processes. The parent starts this same test again as a child; there ChildCase is not
// null, the objects are left behind and the test returns, so the set is destroyed during normal
// exit. The parent then reads the log the child wrote.
TEST(DisposableLeakReportTest, ObjectsLeftAtExitAreReportedInAddressOrder) {
  if (const char* pszCase = ZuUtils::testing::ChildCase()) {
    ASSERT_STREQ("leak", pszCase);
    LeaveObjectsBehind();
    return;
  }
  ZuLogging::testing::TestFolder folder;
  const std::string log = folder.Linux("leaks.log");
  // The first argument selects the test to run in the child and has to follow any renaming of this
  // test.
  const ZuUtils::testing::ChildResult child =
      ZuUtils::testing::RunChild("DisposableLeakReportTest.ObjectsLeftAtExitAreReportedInAddressOrder", "leak",
                                 {{kLeakLogVariable, log}, {"ASAN_OPTIONS", LeaksAllowed()}}, "");
  ASSERT_EQ(0, child.exitCode) << child.output;
  const std::vector<std::string> lines = ZuLogging::testing::ReadLines(log);
  const std::string all = ZuLogging::testing::Join(lines);

  // Captures name, address and count. The name may be empty, and it extends up to a bracketed
  // hexadecimal number followed by "remains", so the "()" inside the disabled-identification text
  // is not mistaken for an address.
  const std::regex reported(R"(\(##\) (.*?) ?\(([0-9A-Fa-f]+)\) remains in object set with ref count of (-?\d+)$)");
  const std::regex uncast(R"(\(##\) ([0-9A-Fa-f]+) remains in object set but could not be cast as CDisposable\*$)");
  // A multiset keeps repeated entries, so an object reported twice would make the comparison fail.
  std::multiset<std::pair<std::string, int>> found;
  std::vector<unsigned long long> addresses;
  size_t uncastCount = 0;
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, reported)) {
      found.insert({match[1].str(), std::stoi(match[3].str())});
      // The set is ordered by the objects' IDisposable parts; the lines show the objects. Within one class the
      // two orders agree, so the CNamed objects (all but the unnamed one) come in ascending order.
      if (!match[1].str().empty()) addresses.push_back(std::stoull(match[2].str(), nullptr, 16));
    } else if (std::regex_search(line, match, uncast)) {
      ++uncastCount;
    }
  }
  const std::multiset<std::pair<std::string, int>> expected = {
      {"CLeakyNamed", 1},
      {"CLeakyNamed", 2},
      {"<GetTypeName(): class identification disabled, refer to IDisposableImpl>", 1},
      {"", 1},
      {"CKeptAtZero", 0},
  };
  EXPECT_EQ(expected, found) << "the disposed CTemporary must not be there either\n" << all;
  EXPECT_EQ(1u, uncastCount) << all;
  // Five objects are reported with a count, and the unnamed CService is left out of the ordering,
  // which leaves four.
  EXPECT_EQ(4u, addresses.size()) << all;
  EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end())) << all;
  EXPECT_NE(std::string::npos, all.find("CDisposableSet::~CDisposableSet")) << all;
  EXPECT_NE(std::string::npos, all.find("CLeakyNamed")) << all;
  // Shows that CTemporary was traced at all; otherwise its absence from the report would prove
  // little.
  EXPECT_TRUE(std::regex_search(all, std::regex(R"(CTemporary \([0-9A-Fa-f]+\) ref is 0)"))) << all;
  EXPECT_EQ(std::string::npos, all.find("Exception caught")) << all;
}

}  // namespace
}  // namespace ZuUtils
