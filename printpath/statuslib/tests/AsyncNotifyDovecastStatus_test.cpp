/*
 * Tests the exchange that runs over a print asynchronous notification when a sender cannot open
 * the monitor's block. Both sides live in one process: the sender's channel is named in the second
 * scope, so UpdateFaxStatus finds no shared memory and turns to the notification, which the
 * monitor's side answers from its list. The monitor has to call CreateSharedMemory before an
 * exchange, because that also registers the listener. The data object, the payload reader, the
 * result classification and the callback are also tested alone, without a sender.
 */
#include "printpath/statuslib/AsyncNotifyDovecastStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/Kernel.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "printpath/testing/StatusTestJobs.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;
using namespace ZuDovecastStatus;
using zu::testing::MakeJob;

// A sender of the second name scope: it meets neither the block nor the event of the monitor.
class ScopedSender {
 public:
  explicit ScopedSender(const char16_t* printer = u"Fax") {
    // The scope switch holds for the whole process and counts when a channel is initialised. It is
    // on only around the construction, so a monitor built afterwards still gets the names of the
    // first scope.
    ZuDovecastStatus::testing::UseSecondNameScope(true);
    channel = std::make_unique<CFaxStatusNotification>(printer);
    ZuDovecastStatus::testing::UseSecondNameScope(false);
  }
  std::unique_ptr<CFaxStatusNotification> channel;
};

std::vector<CDovecastSettingsInfo> ReadList(CFaxStatusNotification& monitor) {
  EXPECT_TRUE(monitor.ReadFromSharedMemory());
  // The read keeps its hold, so it is given back here; without that, other users of the mutex
  // would wait. The caller gets a copy that later reads do not change.
  monitor.UnlockSharedMemory();
  return monitor.GetJobList();
}

TEST(FaxAsyncDataObjectTest, PayloadAndReferences) {
  auto* data = new CFaxAsyncNotifyDataObject(u"abc");
  ASSERT_EQ(data->GetState(), S_OK);
  BYTE* p1 = nullptr;
  BYTE* p2 = nullptr;
  ULONG size = 0;
  PrintAsyncNotificationType* type = nullptr;
  ASSERT_EQ(data->AcquireData(&p1, &size, &type), S_OK);
  EXPECT_EQ(size, 8u) << "(3 + 1) * 2 bytes";
  EXPECT_EQ(std::memcmp(type, &FAXSTATUS_NOTIFICATION_TYPE, sizeof(GUID)), 0);
  ASSERT_EQ(data->AcquireData(&p2, nullptr, nullptr), S_OK);
  EXPECT_EQ(p1, p2) << "the same buffer on every acquisition";
  EXPECT_EQ(PayloadText(p1, size), u"abc");
  // One reference from the construction and one from each of the two acquisitions make 3. The two
  // ReleaseData calls lead back to 1, the successful QueryInterface makes 2, and the two Release
  // calls answer 1 and 0.
  EXPECT_EQ(data->GetRefCount(), 3u);
  EXPECT_EQ(data->AcquireData(nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->GetRefCount(), 3u) << "a refused acquisition adds no reference";
  EXPECT_EQ(data->ReleaseData(), S_OK);
  EXPECT_EQ(data->ReleaseData(), S_OK);
  void* pv = nullptr;
  EXPECT_EQ(data->QueryInterface(IID_IPrintAsyncNotifyCallback, &pv), E_NOINTERFACE);
  EXPECT_EQ(data->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  ASSERT_EQ(data->QueryInterface(IID_IPrintAsyncNotifyDataObject, &pv), S_OK);
  EXPECT_EQ(data->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);
}

TEST(FaxAsyncDataObjectTest, PayloadIsReadWithinItsReportedSize) {
  const char16_t text[] = u"12345";
  // Six bytes are three characters; the 4 and 5 that follow in memory stay unread. Seven bytes
  // give 7 / 2 = 3 characters as well.
  EXPECT_EQ(PayloadText(reinterpret_cast<const BYTE*>(text), 6), u"123") << "no zero inside the size";
  EXPECT_EQ(PayloadText(reinterpret_cast<const BYTE*>(text), 7), u"123") << "an odd byte is no character";
  EXPECT_EQ(PayloadText(nullptr, 100), u"");
}

TEST(FaxAsyncResultsTest, LowSixteenBitsDecide) {
  struct Case {
    WORD code;
    bool registration, send;
  } cases[] = {{5, false, true}, {6, false, false}, {7, false, true}, {8, false, false}, {15, false, false},
               {21, false, false}, {23, true, false}, {24, true, false}, {99, false, false}};
  for (const Case& c : cases) {
    // Severity 1 makes each of these a failure code, so FAILED() could not tell them apart. Codes
    // 5 and 7 still count as a sent notification, 23 and 24 as a registration; 99 stands for a
    // code that neither function knows.
    const HRESULT hr = MAKE_HRESULT(1, 4, c.code);
    EXPECT_EQ(ClassifyRegistrationResult(hr), c.registration) << c.code;
    EXPECT_EQ(ClassifySendResult(hr), c.send) << c.code;
  }
  EXPECT_TRUE(ClassifySendResult(S_OK));
  EXPECT_TRUE(ClassifyRegistrationResult(S_OK));
}

TEST(FaxAsyncExchangeTest, WithoutListenerTheExchangeTimesOut) {
  zu::VirtualClock clock;
  ScopedSender sender;
  // Job 1 is put into the result beforehand to show that a failed exchange leaves it as it was.
  CDovecastSettingsInfo out = MakeJob(1, 1, {kStatusNew});
  const DWORD start = GetTickCount();
  EXPECT_FALSE(sender.channel->UpdateFaxStatus(MakeJob(3, 33, {kStatusQueued}), out, true));
  EXPECT_EQ(GetTickCount() - start, 30000u) << "no listener, then the reply's time-out";
  EXPECT_EQ(out.m_dwJobId, 1u);
  EXPECT_EQ(sender.channel->m_dwAsyncChannelOpen, 0u) << "the channel was closed";
}

TEST(FaxAsyncExchangeTest, FirstExchangeListsTheJobTheSecondGetsTheMonitorsCopy) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory()) << "registered as listener";
  ScopedSender sender;
  const CDovecastSettingsInfo job = MakeJob(21, 2100, {kStatusSending, kStatusQueued});
  CDovecastSettingsInfo out;
  EXPECT_FALSE(sender.channel->UpdateFaxStatus(job, out, true)) << "the monitor had nothing to match";
  auto jobs = ReadList(monitor);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].m_vRecipients[0].m_nStatus, kStatusSending);

  // The user cancels the second recipient in the monitor.
  ASSERT_TRUE(monitor.ReadFromSharedMemory());
  // The list is changed under the hold that the read took and the write gives back.
  monitor.GetJobList()[0].m_vRecipients[1].m_bCancelCommand = 1;
  ASSERT_TRUE(monitor.WriteToSharedMemory());
  ASSERT_TRUE(sender.channel->UpdateFaxStatus(job, out, true));
  EXPECT_EQ(out.m_dwJobId, 21u);
  EXPECT_EQ(out.m_vRecipients[1].m_bCancelCommand, 1);
  jobs = ReadList(monitor);
  EXPECT_EQ(jobs[0].m_vRecipients[1].m_bCancelCommand, 0) << "the command comes back once";
  ASSERT_TRUE(sender.channel->UpdateFaxStatus(job, out, true));
  EXPECT_EQ(out.m_vRecipients[1].m_bCancelCommand, 0);
}

TEST(FaxAsyncExchangeTest, SenderWithFewerRecipientsGetsTheMonitorsRecord) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  ASSERT_TRUE(monitor.LockSharedMemory());
  monitor.SetFaxJob(MakeJob(30, 3000, {kStatusQueued, kStatusQueued, kStatusQueued}));
  ASSERT_TRUE(monitor.WriteToSharedMemory());
  ScopedSender sender;
  CDovecastSettingsInfo out;
  // The request has creation tick 0 and no recipients, so the job identifier 30 alone finds the
  // record.
  ASSERT_TRUE(sender.channel->UpdateFaxStatus(MakeJob(30, 0, {}), out, false));
  EXPECT_EQ(out.m_vRecipients.size(), 3u);
  EXPECT_EQ(out.m_dwCreationTick, 3000u);
}

// A notification of the platform's release type.
class ReleaseTypeData : public IPrintAsyncNotifyDataObject {
 public:
  // The object lives on the test's stack, so the reference calls return fixed numbers and destroy
  // nothing. The two counters show whether each acquisition is paired with a release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** p, ULONG* size, PrintAsyncNotificationType** type) override {
    if (p) *p = nullptr;
    if (size) *size = 0;
    if (type) *type = &m_type;
    ++acquired;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override {
    ++released;
    return S_OK;
  }
  int acquired = 0, released = 0;

 private:
  GUID m_type = NOTIFICATION_RELEASE;
};

TEST(FaxAsyncExchangeTest, AReleaseNotificationIsOnlyAcknowledged) {
  CFaxStatusNotification monitor(u"Fax");
  ASSERT_TRUE(monitor.CreateSharedMemory());
  auto* callback = new CFaxStatusAsyncNotifyCallback(&monitor);
  ReleaseTypeData data;
  // The channel pointer is null, so this notification has to be handled without sending a reply.
  EXPECT_EQ(callback->OnEventNotify(nullptr, &data), S_OK);
  EXPECT_EQ(data.acquired, 1);
  EXPECT_EQ(data.released, 1);
  EXPECT_TRUE(ReadList(monitor).empty());
  EXPECT_EQ(callback->OnEventNotify(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(callback->ChannelClosed(nullptr, nullptr), E_FAIL);
  callback->Release();
}

}  // namespace
