/*
 * Runs listener and sender in one process against the real sockets and checks replies, result
 * codes, threads and reference counts. A test registers a callback for a printer, opens a channel
 * to the same name, sends stack-based data objects and waits on the callbacks' events, because
 * replies and closes arrive on other threads. One test goes around the channel classes and writes
 * raw frames to the listener's address. The registrations share the printer name "Fax", so each
 * test must unregister before the next one can bind it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/printasync/PrintAsync.h"
#include "platform/printasync/RouterAddress.h"

#include <poll.h>
#include <unistd.h>

namespace {

DEFINE_GUID(kTestType, 0x11223344, 0x5566, 0x7788, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00);
// Differs from kTestType in the last byte only, so a comparison or digest that left out the end of
// the GUID would be noticed.
DEFINE_GUID(kOtherType, 0x11223344, 0x5566, 0x7788, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01);

// Keeps the code part of a result and drops severity and facility. The tests expect 7 for no
// listener, 8 for a closed channel and 20 for a wrong type.
WORD Low(HRESULT hr) { return static_cast<WORD>(static_cast<DWORD>(hr) & 0xFFFF); }

class Data : public IPrintAsyncNotifyDataObject {
 public:
  explicit Data(std::string text, GUID type = kTestType) : m_text(std::move(text)), m_type(type) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ref; }
  // Only counts and never deletes, so the object must outlive each call it is passed to.
  ULONG STDMETHODCALLTYPE Release() override { return --m_ref; }  // on the stack
  HRESULT STDMETHODCALLTYPE AcquireData(BYTE** p, ULONG* size, PrintAsyncNotificationType** type) override {
    ++m_acquired;
    if (p) *p = reinterpret_cast<BYTE*>(m_text.data());
    if (size) *size = static_cast<ULONG>(m_text.size());
    if (type) *type = &m_type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseData() override {
    ++m_released;
    return S_OK;
  }
  std::atomic<int> m_acquired{0}, m_released{0};

 private:
  std::atomic<ULONG> m_ref{1};
  std::string m_text;
  GUID m_type;
};

std::string Text(IPrintAsyncNotifyDataObject* data) {
  BYTE* p = nullptr;
  ULONG size = 0;
  data->AcquireData(&p, &size, nullptr);
  // Copied before ReleaseData, because the pointer is only lent by the data object.
  std::string text(reinterpret_cast<char*>(p), size);
  data->ReleaseData();
  return text;
}

// Records what it hears; the listener's one answers "re: " + the text.
class Callback : public IPrintAsyncNotifyCallback {
 public:
  explicit Callback(bool answer)
      : m_answer(answer),
        m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        m_closedEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Callback() {
    CloseHandle(m_event);
    CloseHandle(m_closedEvent);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ref; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_ref; }
  HRESULT STDMETHODCALLTYPE OnEventNotify(IPrintAsyncNotifyChannel* channel, IPrintAsyncNotifyDataObject* data) override {
    const std::string text = Text(data);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_heard.push_back(text);
      m_threads.push_back(GetCurrentThreadId());
    }
    if (m_answer) {
      Data reply("re: " + text);
      // Sent from inside the callback on the registration's thread, which works because the router
      // holds no channel lock during the call.
      m_sendResult = channel->SendNotification(&reply);
    }
    // Signalled last, so after WaitHeard the text, the thread id and the result of a reply are
    // already stored.
    SetEvent(m_event);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ChannelClosed(IPrintAsyncNotifyChannel*, IPrintAsyncNotifyDataObject*) override {
    ++m_closed;
    SetEvent(m_closedEvent);
    return S_OK;
  }
  bool WaitHeard() { return WaitForSingleObject(m_event, 20000) == WAIT_OBJECT_0; }
  bool WaitClosed() { return WaitForSingleObject(m_closedEvent, 20000) == WAIT_OBJECT_0; }
  std::vector<std::string> Heard() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_heard;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_threads;
  }
  // Starts at 1 for the test's own hold. A return to 1 shows that the router released each
  // reference it took.
  std::atomic<ULONG> m_ref{1};
  std::atomic<int> m_closed{0};
  std::atomic<HRESULT> m_sendResult{E_FAIL};

 private:
  bool m_answer;
  HANDLE m_event;
  HANDLE m_closedEvent;
  std::mutex m_lock;
  std::vector<std::string> m_heard;
  std::vector<DWORD> m_threads;
};

IPrintAsyncNotifyChannel* Open(const char16_t* printer, Callback* callback, GUID type = kTestType) {
  IPrintAsyncNotifyChannel* channel = nullptr;
  PrintAsyncNotificationType t = type;
  EXPECT_EQ(RouterCreatePrintAsyncNotificationChannel(printer, &t, kPerUser, kBiDirectional, callback, &channel), S_OK);
  return channel;
}

// On an expected failure the handle comes back null, which the callers check as well.
HANDLE Register(const char16_t* printer, Callback* callback, HRESULT expected = S_OK) {
  HANDLE h = nullptr;
  PrintAsyncNotificationType t = kTestType;
  EXPECT_EQ(RegisterForPrintAsyncNotifications(printer, &t, kPerUser, kBiDirectional, callback, &h), expected);
  return h;
}

TEST(PrintAsyncRouterTest, WithoutListenerSendsReachNobody) {
  Callback sender(false);
  IPrintAsyncNotifyChannel* channel = Open(u"Fax", &sender);
  ASSERT_NE(channel, nullptr);
  Data data("job");
  EXPECT_EQ(Low(channel->SendNotification(&data)), 7);
  EXPECT_TRUE(SUCCEEDED(channel->SendNotification(&data))) << "no listener is information, not failure";
  EXPECT_EQ(channel->CloseChannel(nullptr), S_OK);
  // The same send answered 7 before the close; the closed state is tested ahead of the missing
  // listener.
  EXPECT_EQ(Low(channel->SendNotification(&data)), 8);
  EXPECT_EQ(Low(channel->CloseChannel(nullptr)), 8);
  // Drops the last reference, so the destructor releases the callback before the count is read.
  channel->Release();
  EXPECT_EQ(sender.m_ref, 1u) << "the channel gave its reference back";
}

TEST(PrintAsyncRouterTest, ListenerAnswersOnThreadsOfTheirOwn) {
  Callback listener(true);
  HANDLE reg = Register(u"Fax", &listener);
  ASSERT_NE(reg, nullptr);
  Callback sender(false);
  IPrintAsyncNotifyChannel* channel = Open(u"FAX", &sender);  // printer names without case
  Data data("job 7");
  ASSERT_EQ(channel->SendNotification(&data), S_OK);
  // Needs no wait: SendNotification acquires and releases the data on the calling thread before it
  // returns.
  EXPECT_EQ(data.m_acquired, data.m_released);
  ASSERT_TRUE(sender.WaitHeard());
  EXPECT_EQ(sender.Heard(), std::vector<std::string>{"re: job 7"});
  EXPECT_EQ(listener.Heard(), std::vector<std::string>{"job 7"});
  // Three threads take part: the test's own, the registration's, which runs the listener's
  // callback, and the channel's reader, which runs the sender's.
  EXPECT_NE(listener.Threads()[0], GetCurrentThreadId());
  EXPECT_NE(sender.Threads()[0], GetCurrentThreadId());
  EXPECT_NE(sender.Threads()[0], listener.Threads()[0]);
  EXPECT_EQ(channel->CloseChannel(nullptr), S_OK);
  channel->Release();
  ASSERT_TRUE(listener.WaitClosed()) << "the listener hears the channel close";
  EXPECT_EQ(listener.m_closed, 1);
  EXPECT_EQ(listener.m_sendResult, S_OK) << "the reply's send, done before the close was heard";
  EXPECT_EQ(sender.m_closed, 0) << "a sender's own close is not reported to it";
  // Joins the registration's thread and releases the callback before it returns, so the count
  // below is final.
  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(reg), S_OK);
  EXPECT_EQ(listener.m_ref, 1u);
}

TEST(PrintAsyncRouterTest, RegistrationsAndTheirLimits) {
  Callback listener(true), second(true);
  HANDLE reg = Register(u"Fax", &listener);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(Register(u"Fax", &listener, PRINTASYNC_E_ALREADY_REGISTERED), nullptr) << "the same callback again";
  // Folding gives "fax" the address of "Fax", but the callback differs, so the list search passes
  // and bind fails.
  EXPECT_EQ(Register(u"fax", &second, PRINTASYNC_E_MAX_REGISTRATIONS), nullptr) << "one listener per printer";
  HANDLE other = Register(u"Other Fax", &second);
  EXPECT_NE(other, nullptr);

  // Another printer, another type: nobody listens.
  Callback sender(false);
  Data data("x");
  // Either a new name or a new type changes the digest and with it the address, so both connects
  // find no socket.
  for (auto [printer, type] : {std::pair<const char16_t*, GUID>{u"Third Fax", kTestType}, {u"Fax", kOtherType}}) {
    IPrintAsyncNotifyChannel* channel = Open(printer, &sender, type);
    Data typed("x", type);
    EXPECT_EQ(Low(channel->SendNotification(&typed)), 7);
    channel->CloseChannel(nullptr);
    channel->Release();
  }
  // A data object of another type than the channel's is refused.
  IPrintAsyncNotifyChannel* channel = Open(u"Fax", &sender);
  Data wrong("x", kOtherType);
  // Refused before a byte is written, so the listener sees nothing of it.
  EXPECT_EQ(Low(channel->SendNotification(&wrong)), 20);
  channel->CloseChannel(nullptr);
  channel->Release();

  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(reg), S_OK);
  // The handle has left the list, and the lookup compares it without following it.
  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(reg), E_INVALIDARG);
  channel = Open(u"Fax", &sender);
  EXPECT_EQ(Low(channel->SendNotification(&data)), 7) << "gone with its registration";
  // No CloseChannel here: the destructor closes a channel that is still open.
  channel->Release();
  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(other), S_OK);

  PrintAsyncNotificationType t = kTestType;
  HANDLE h = nullptr;
  EXPECT_EQ(RegisterForPrintAsyncNotifications(nullptr, &t, kPerUser, kBiDirectional, &listener, &h), E_INVALIDARG);
  EXPECT_EQ(RegisterForPrintAsyncNotifications(u"Fax", &t, kPerUser, kBiDirectional, nullptr, &h), E_INVALIDARG);
  EXPECT_EQ(RouterCreatePrintAsyncNotificationChannel(u"Fax", &t, kPerUser, kBiDirectional, &sender, nullptr),
            E_POINTER);
}

// Raw bytes on a listener's socket: the frame layout as the router writes it.
struct RawHeader {
  // Declared apart from the router's own header, so a change of the layout there must be repeated
  // here.
  std::uint32_t magic, kind, size;
  GUID type;
};
constexpr std::uint32_t kRawMagic = 0x4150555A;

// True when the listener closed the connection after the bytes.
bool ListenerDrops(const std::vector<BYTE>& bytes) {
  socklen_t length = 0;
  const sockaddr_un addr = zu::printasync::ListenerAddress(u"Fax", kTestType, length);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
    close(fd);
    return false;
  }
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  bool dropped = false;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buffer[256];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A refused introduction is first answered with a frame, so the loop reads on until the stream
    // ends. A negative result counts as dropped too, since closing with unread bytes can reset the
    // connection. Only a poll that fails or runs 20 seconds without an event leaves dropped false.
    if (n <= 0) {
      dropped = true;
      break;
    }
  }
  close(fd);
  return dropped;
}

// The size field is passed separately from the payload, so a header can claim more or less than
// what follows it.
std::vector<BYTE> Frame(std::uint32_t magic, std::uint32_t kind, std::uint32_t size, const std::u16string& payload) {
  RawHeader h = {magic, kind, size, kTestType};
  std::vector<BYTE> bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  bytes.resize(sizeof h + payload.size() * 2);
  if (!payload.empty()) std::memcpy(bytes.data() + sizeof h, payload.data(), payload.size() * 2);
  return bytes;
}

TEST(PrintAsyncRouterTest, HostileBytesDropTheirConnectionOnly) {
  Callback listener(true);
  HANDLE reg = Register(u"Fax", &listener);
  ASSERT_NE(reg, nullptr);
  // The first two cases fail in ReadFrame, on the header alone. The other three are read and then
  // refused as introductions: wrong kind, wrong name ("Other " is 6 * 2 = 12 bytes), and 5 bytes
  // that yield only "Fa".
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"bad magic", Frame(0x12345678, 1, 6, u"Fax")},
      {"oversized frame", Frame(kRawMagic, 1, 0xFFFFFFFF, u"")},
      {"notification before the introduction", Frame(kRawMagic, 4, 6, u"Fax")},
      {"introduction for another printer", Frame(kRawMagic, 1, 12, u"Other ")},
      {"odd-sized introduction", Frame(kRawMagic, 1, 5, u"Fax")},
  };
  for (const Case& c : cases) EXPECT_TRUE(ListenerDrops(c.bytes)) << c.name;
  // None of the frames got as far as OnEventNotify, which needs an accepted introduction first.
  EXPECT_TRUE(listener.Heard().empty());

  Callback sender(false);
  IPrintAsyncNotifyChannel* channel = Open(u"Fax", &sender);
  Data data("still here");
  // The same registration must still accept and answer a regular sender after the five dropped
  // connections.
  ASSERT_EQ(channel->SendNotification(&data), S_OK);
  ASSERT_TRUE(sender.WaitHeard());
  EXPECT_EQ(sender.Heard(), std::vector<std::string>{"re: still here"});
  channel->CloseChannel(nullptr);
  channel->Release();
  EXPECT_EQ(UnRegisterForPrintAsyncNotifications(reg), S_OK);
}

}  // namespace
