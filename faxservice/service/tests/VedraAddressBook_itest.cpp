// The device address books against the device emulator and its request log, through the fax service opened on
// a device that names the emulator: the entries of a book with their groups, the list of books, the writers
// and deletes, and UUIDs that may not enter a URL.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/testing/CacheTestUtil.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/service/VedraAddressBookInfo.h"
#include "faxservice/service/tests/ServiceFakes.h"
#include "faxservice/servicemodellib/VedraAddressBook.h"
#include "platform/base/Utf.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;
using testing::U8;

// Runs the address-book calls of the fax service against an emulated device and checks both what
// they return and which HTTP requests they caused. Start launches the emulator, opens a service
// whose connection leads to it, and gets the address-book object. Requests returns the
// address-book requests logged since its last call, so calls and checks take turns within a test,
// and Body gives the XML that a request sent. The emulator keeps what the writers and deletes
// change, so later steps in a test build on earlier ones.
const std::string kU = "11111111-1111-4111-8111-111111111111";
const std::string kV = "22222222-2222-4222-8222-222222222222";
const std::string kW = "33333333-3333-4333-8333-333333333333";
const std::string kC = "cccccccc-0000-4000-8000-000000000001";
const std::string kC2 = "cccccccc-0000-4000-8000-000000000002";
const std::string kG = "99999999-0000-4000-8000-00000000000";  // + the group's digit

std::u16string W(const std::string& s) { return zu::ToUtf16(s); }

// The fax service over a connection to the emulator.
class CEmulatorFaxService : public CFaxService {
 public:
  explicit CEmulatorFaxService(std::string hostPort) : m_hostPort(std::move(hostPort)) {}

 protected:
  ZuIOStack::IDeviceConnection* NewDeviceConnection(ZuDeviceManager::IDevice*, const std::vector<DWORD>&) override {
    // Takes the place of the service's own connection, so the requests go to m_hostPort whatever
    // address the fake device names.
    return ZuIOStack::CreateNewConnection(false, W(m_hostPort));
  }

 private:
  std::string m_hostPort;
};

class AddressBookDevice : public ::testing::Test {
 protected:
  // Each test passes its own loopback address; model picks the data the emulated device answers
  // with, and script, when given, names a file of rules for its answers.
  void Start(const std::string& address, const std::string& model, const std::string& script = "") {
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, model, zu::testing::SourceDir() + "/models",
                                                            script);
    testing::SetDataFolder("C:\\Data");
    // The service refuses a device that has none of its function types, and 2 is one of them.
    fake.AddFunction(2, u"Fax");
    service = new CEmulatorFaxService(device->HostPort());
    service->AddRef();
    ASSERT_EQ(Hex(service->Initialize(&fake, nullptr, {})), Hex(S_OK));
    ASSERT_EQ(Hex(service->GetVEDRAAddressBookInfo(&info)), Hex(S_OK));
    ASSERT_EQ(Hex(service->OpenSession(nullptr, 0)), Hex(S_OK));
  }
  // The session and the service end here, while the emulator is a member of the fixture and ends
  // only after TearDown, so closing the session can still reach it.
  void TearDown() override {
    if (info) info->Dispose();
    if (service) {
      service->CloseSession();
      service->Dispose();
    }
  }
  // The connection the service itself uses, so a time-out set on it applies to the address-book
  // calls and can be read back after them.
  ZuIOStack::IDeviceConnection* Connection() {
    ZuIOStack::IHTTPClient* pClient = nullptr;
    service->GetHTTPClient(&pClient);
    return pClient->GetDeviceConnection();
  }

  // The address-book requests the emulator logged, "METHOD URI" each, once a request of this test's own (a
  // list of books) is in the log: every request before it is then written.
  std::vector<std::string> Requests() {
    std::vector<VedraAddressBook> books;
    info->GetVEDRAAddressBookListFromDevice(&books);
    std::vector<std::string> out;
    // The emulator's log may lag behind the answer, so it is read again every 10 ms, for about 3 s
    // at most.
    for (int i = 0; i < 300; ++i) {
      out.clear();
      const auto lines = device->LogLines();
      for (const auto& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("\"method\": \"([A-Z]+)\", \"uri\": \"([^\"]*)\"")) &&
            m[2].str().rfind("/AddressBook/", 0) == 0)
          out.push_back(m[1].str() + " " + m[2].str());
      }
      if (!out.empty() && out.back() == "GET /AddressBook/AddressBooks") {
        out.pop_back();
        out.erase(out.begin(), out.begin() + static_cast<long>(std::min(m_seen, out.size())));
        // The extra 1 counts the marking request, which stays in the log. After three requests and
        // the mark m_seen is 4, and the next call drops those 4 from the front.
        m_seen += out.size() + 1;
        return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the marking request is not in the log";
    return out;
  }
  // The body of the newest logged request of a method and URI.
  std::string Body(const std::string& method, const std::string& uri) {
    std::string file;
    for (const auto& line : device->LogLines()) {
      std::smatch m;
      // The closing quote ends the match at the full URI, so a longer URI with the same start is
      // not taken. Later lines overwrite file, which leaves the newest.
      if (line.find("\"method\": \"" + method + "\", \"uri\": \"" + uri + "\"") != std::string::npos &&
          std::regex_search(line, m, std::regex("\"body_file\": \"([^\"]+)\"")))
        file = device->OutDir() + "/" + m[1].str();
    }
    // Canonical XML without blank nodes fixes attribute order and spacing, so a body can be
    // compared as plain text. It needs the xmllint tool. With no logged body for the request the
    // result is empty.
    return file.empty() ? "" : ZuIOStack::peers::Run({"xmllint", "--noblanks", "--c14n", file}).text;
  }

  std::unique_ptr<zu::testing::CDeviceEmulator> device;
  testing::CFakeDevice fake;
  CEmulatorFaxService* service = nullptr;
  IVedraAddressBookInfo* info = nullptr;
  size_t m_seen = 0;
};

std::string Members(const VedraAddressBookEntry& e) {
  std::string s;
  for (const auto& c : e.Group.Contacts) s += U8(c.Name) + ";";
  return s;
}

TEST_F(AddressBookDevice, ABookWithAContactAndTwoGroups) {
  Start("127.0.43.1", "abook");
  std::vector<VedraAddressBookEntry> entries;
  ASSERT_EQ(Hex(info->GetVEDRAAddressBookEntries(W(kU), &entries, u"")), Hex(S_OK));
  // One request for the book and one for each of its two groups; the single contact needs none.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GET /AddressBook/AddressBooks/" + kU + "/Entries/",
                                                  "GET /AddressBook/Groups/" + kG + "1",
                                                  "GET /AddressBook/Groups/" + kG + "2"}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].IsGroup);
  const VedraAddressBookContact& carol = entries[0].Contact;
  EXPECT_EQ(U8(carol.UUID + u"|" + carol.Name + u"|" + carol.FaxNumber + u"|" + carol.EmailAddress + u"|" +
               carol.UNCPath),
            kC + "|Carol|5550101|carol@example.invalid|\\\\srv\\carol");
  EXPECT_TRUE(entries[1].IsGroup);
  EXPECT_EQ(Members(entries[1]), "Carol;Dan;") << "from the group's document, not the entry's own contact";
  EXPECT_EQ(U8(entries[1].Group.Contacts[1].UUID + entries[1].Group.Contacts[1].FaxNumber), kC2 + "5550102");
  EXPECT_EQ(Members(entries[2]), "Dan;");
  EXPECT_EQ(U8(entries[2].AddressBookGroupType), "mixed");
}

TEST_F(AddressBookDevice, TheGroupCasesOfTheDevice) {
  Start("127.0.43.2", "abook");
  std::vector<VedraAddressBookEntry> entries;
  ASSERT_EQ(Hex(info->GetVEDRAAddressBookEntries(W(kV), &entries, u"")), Hex(S_OK));
  // No request for the group without UUID, for the single entries, nor for the device's "G/../1".
  EXPECT_EQ(Requests(), (std::vector<std::string>{
                            "GET /AddressBook/AddressBooks/" + kV + "/Entries/", "GET /AddressBook/Groups/" + kG + "3",
                            "GET /AddressBook/Groups/" + kG + "4", "GET /AddressBook/Groups/" + kG + "5",
                            "GET /AddressBook/Groups/" + kG + "6", "GET /AddressBook/Groups/" + kG + "7"}));
  const struct {
    const char* name;
    bool bGroup;
    std::string members;
  } expected[] = {{"None", true, "Carol;"},       {"NONE", true, "Carol;"},  {"untyped", true, "Dan;"},
                  {"two contacts", false, ""},     {"no contact", false, ""}, {"no UUID", true, ""},
                  {"total 0", true, ""},           {"total 5", true, "Carol;Dan;"}, {"bent", true, ""}};
  // Nine entries led to five group requests: the two entries that are no groups and the two groups
  // without a usable UUID asked for nothing, yet all of them stay in the list.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(U8(entries[i].Name), expected[i].name);
    EXPECT_EQ(entries[i].IsGroup, expected[i].bGroup) << expected[i].name;
    EXPECT_EQ(Members(entries[i]), expected[i].members) << expected[i].name;
  }
  EXPECT_EQ(U8(entries[3].Contact.Name), "Carol") << "the first of two contacts";
  EXPECT_EQ(U8(entries[4].Contact.UUID + entries[4].Contact.Name), "") << "an empty contact";
}

TEST_F(AddressBookDevice, AGroupAnswered404EndsTheReadWithTheEntriesSoFar) {
  Start("127.0.43.3", "abook");
  std::vector<VedraAddressBookEntry> entries;
  // The failed group ends the call with E_ACCESSDENIED, not with a code made from the 404, and
  // adds no entry; Carol, read before it, stays in the list.
  EXPECT_EQ(Hex(info->GetVEDRAAddressBookEntries(W(kW), &entries, u"")), Hex(E_ACCESSDENIED));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(U8(entries[0].Name), "Carol");
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GET /AddressBook/AddressBooks/" + kW + "/Entries/",
                                                  "GET /AddressBook/Groups/99999999-0000-4000-8000-0000000000ff"}));
  // A book the device does not have: the document cache's failure.
  EXPECT_EQ(Hex(info->GetVEDRAAddressBookEntries(u"44444444-4444-4444-8444-444444444444", &entries, u"")),
            Hex(E_FAIL));
  // The list still held Carol from the first call, so finding it empty shows that the failed call
  // cleared it.
  EXPECT_TRUE(entries.empty());
}

TEST_F(AddressBookDevice, BooksAndTheManifest) {
  Start("127.0.43.4", "abook");
  std::vector<VedraAddressBook> books;
  ASSERT_EQ(Hex(info->GetVEDRAAddressBookListFromDevice(&books)), Hex(S_OK));
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(U8(books[0].UUID + u" " + books[0].AddressBookName + u" " + books[2].AddressBookName), kU + " U W");
  bool bSupported = false;
  EXPECT_EQ(Hex(service->GetFaxDataAdaptor()->IsVedraAddressBookSupported(&bSupported)), Hex(S_OK));
  EXPECT_TRUE(bSupported);
}

TEST_F(AddressBookDevice, ABookWithoutUuidOrNameAndAManifestTypeInAnotherCase) {
  Start("127.0.43.5", "abook-odd");
  std::vector<VedraAddressBook> books;
  ASSERT_EQ(Hex(info->GetVEDRAAddressBookListFromDevice(&books)), Hex(S_OK));
  ASSERT_EQ(books.size(), 2u);
  // A missing UUID or name becomes an empty text; the book is still listed.
  EXPECT_EQ(U8(books[0].UUID) + "|" + U8(books[0].AddressBookName), "|No UUID");
  EXPECT_EQ(U8(books[1].UUID) + "|" + U8(books[1].AddressBookName), "44444444-4444-4444-8444-444444444444|");
  // Starts true, so the false below was written by the call. The call itself succeeds: a type in
  // another case counts as not supported, not as an error.
  bool bSupported = true;
  EXPECT_EQ(Hex(service->GetFaxDataAdaptor()->IsVedraAddressBookSupported(&bSupported)), Hex(S_OK));
  EXPECT_FALSE(bSupported);
}

TEST_F(AddressBookDevice, WritersAndDeletes) {
  Start("127.0.43.6", "abook");
  VedraAddressBookContact contact;
  contact.Name = u"Carol B";
  contact.FaxNumber = u"5550199";
  contact.EmailAddress = u"b@example.invalid";
  contact.FirstName = u"Carol";
  contact.LastName = u"B";
  // 1000 differs from the 30000 that the edit sets, so the checks below can tell a change from the
  // old value.
  Connection()->SetReadTimeout(1000);
  Connection()->SetWriteTimeout(1000);
  ASSERT_EQ(Hex(info->EditAVedraAddressBookContactEntryToDevice(W(kC), contact, nullptr)), Hex(S_OK));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"PUT /AddressBook/Contacts/" + kC}));
  const std::string ns = U8(ZuFaxXml::ns::k_ns1);
  // UUID, AddressBookID and UNCPath are not set in contact and get no element, while
  // UseAuthenticationSettings is written as false without being set here.
  EXPECT_EQ(Body("PUT", "/AddressBook/Contacts/" + kC),
            "<AddressBookContact xmlns=\"" + ns + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"" + ns + " VEDRAAddressBook.xsd\"><Name>Carol B</Name><FaxNumber>5550199</FaxNumber>"
            "<EmailAddress>b@example.invalid</EmailAddress><FirstName>Carol</FirstName><LastName>B</LastName>"
            "<UseAuthenticationSettings>false</UseAuthenticationSettings></AddressBookContact>");
  // The edit does not put back the 1000 it found.
  EXPECT_EQ(Connection()->GetReadTimeout(), 30000u);
  EXPECT_EQ(Connection()->GetWriteTimeout(), 30000u);

  // A failed edit leaves the time-outs at 30 s too.
  Connection()->SetReadTimeout(1000);
  Connection()->SetWriteTimeout(1000);
  // The device has no group ending in 9 and answers 404. The code is 0x80190000 plus the status:
  // 404 is 0x194.
  EXPECT_EQ(Hex(info->EditAVedraAddressBookGroup(W(kG + "9"), VedraAddressBookGroup{}, nullptr)),
            Hex(static_cast<HRESULT>(0x80190194)));
  EXPECT_EQ(Connection()->GetReadTimeout(), 30000u);
  EXPECT_EQ(Connection()->GetWriteTimeout(), 30000u);

  // Creates answer 201 with a Location; a group goes to the groups URI whatever the first text says.
  VedraAddressBookGroup group;
  group.AddressBookID = W(kU);
  group.Name = u"New";
  group.Contacts.resize(1);
  group.Contacts[0].UUID = W(kC);
  EXPECT_EQ(Hex(info->CreateNewVedraAddressBookGroup(u"../x", group, nullptr)), Hex(S_OK));
  contact.AddressBookID = W(kU);
  EXPECT_EQ(Hex(info->AddNewVedraAddressBookEntryToDevice(contact, nullptr)), Hex(S_OK));
  EXPECT_EQ(Hex(info->AddNewVedraAddressBookToDevice(VedraAddressBook{u"", u"Team", u"", u"custom"}, nullptr)),
            Hex(S_OK));
  // Edits a book in place, so the list below counts four: the first three and Team, with V now
  // called V2.
  EXPECT_EQ(Hex(info->EditAVedraAddressBook(W(kV), VedraAddressBook{u"", u"V2", u"", u""}, nullptr)), Hex(S_OK));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"PUT /AddressBook/Groups/" + kG + "9", "POST /AddressBook/Groups",
                                                  "POST /AddressBook/Contacts", "POST /AddressBook/AddressBooks",
                                                  "PUT /AddressBook/AddressBooks/" + kV}));
  std::vector<VedraAddressBook> books;
  ASSERT_EQ(Hex(info->GetVEDRAAddressBookListFromDevice(&books)), Hex(S_OK));
  ASSERT_EQ(books.size(), 4u);
  EXPECT_EQ(U8(books[1].AddressBookName + u" " + books[3].AddressBookName), "V2 Team");
  // Drops the list request just made, so that the next call reports the deletes alone.
  Requests();

  // Deletes: no body, no time-out changed; a device answering 404 gives 0x80190194.
  Connection()->SetReadTimeout(1000);
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBookContactToDevice(W(kC2), nullptr)), Hex(S_OK));
  // The first delete removed the contact, so the same call now gets 404.
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBookContactToDevice(W(kC2), nullptr)), Hex(static_cast<HRESULT>(0x80190194)));
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBookGroup(W(kG + "1"), nullptr)), Hex(S_OK));
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBook(W(kW), nullptr)), Hex(S_OK));
  // Unlike the edits, a delete keeps the 1000 set above.
  EXPECT_EQ(Connection()->GetReadTimeout(), 1000u);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DELETE /AddressBook/Contacts/" + kC2,
                                                  "DELETE /AddressBook/Contacts/" + kC2,
                                                  "DELETE /AddressBook/Groups/" + kG + "1",
                                                  "DELETE /AddressBook/AddressBooks/" + kW}));
}

TEST_F(AddressBookDevice, TheStatusOfADelete) {
  const std::string script = zu::testing::MakeTempDir("script") + "/statuses.json";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before Start passes its path to the emulator.
  std::ofstream(script) << R"({"rules": [
    {"name": "multi", "method": "DELETE", "uri": "/AddressBook/Contacts/*", "status": 207},
    {"name": "empty", "method": "DELETE", "uri": "/AddressBook/Groups/*", "no_content": true},
    {"name": "gone", "method": "DELETE", "uri": "/AddressBook/AddressBooks/*", "status": 503, "times": 0}]})";
  Start("127.0.43.8", "abook", script);
  // 207 is 0xCF. It is a 2xx status, and still the delete reports it as a failure.
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBookContactToDevice(W(kC), nullptr)), Hex(static_cast<HRESULT>(0x801900CF)));
  // SendHTTPCommand is reached through the class, which lets the test pass its own Location text.
  auto* pInfo = dynamic_cast<CVedraAddressBookInfo*>(info);
  ASSERT_NE(pInfo, nullptr);
  std::u16string wsLocation = u"old";
  EXPECT_EQ(Hex(pInfo->SendHTTPCommand(ZuIOStack::kHttpDelete, W("/AddressBook/Groups/" + kG + "2"), &wsLocation)),
            Hex(S_OK));
  EXPECT_EQ(U8(wsLocation), "") << "204 without a Location";
  // A delete is not sent again on 503.
  EXPECT_EQ(Hex(info->DeleteAVedraAddressBook(W(kU), nullptr)), Hex(static_cast<HRESULT>(0x801901F7)));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DELETE /AddressBook/Contacts/" + kC,
                                                  "DELETE /AddressBook/Groups/" + kG + "2",
                                                  "DELETE /AddressBook/AddressBooks/" + kU}));
}

TEST_F(AddressBookDevice, UuidsThatMayNotEnterAUrlMakeNoRequest) {
  Start("127.0.43.7", "abook");
  // Each text would change the request if it were joined to a URI: a step up the path, a query, a
  // line break, nothing at all, and a well-formed UUID with a further segment, which shows that
  // the whole text is checked.
  const std::vector<std::u16string> hostile = {u"../x", u"a?b", u"u\r\nHost: y", u"", W(kC) + u"/x"};
  // Wraps each method that puts a UUID into a URI as one callable, since their other arguments
  // differ. The empty contact, book and group do not matter, because the call has to fail on the
  // UUID.
  const std::vector<std::pair<const char*, std::function<HRESULT(const std::u16string&)>>> operations = {
      {"entries", [&](const std::u16string& u) {
         std::vector<VedraAddressBookEntry> entries;
         return info->GetVEDRAAddressBookEntries(u, &entries, u"");
       }},
      {"contact edit", [&](const std::u16string& u) {
         return info->EditAVedraAddressBookContactEntryToDevice(u, {}, nullptr);
       }},
      {"contact delete", [&](const std::u16string& u) { return info->DeleteAVedraAddressBookContactToDevice(u, nullptr); }},
      {"book edit", [&](const std::u16string& u) { return info->EditAVedraAddressBook(u, {}, nullptr); }},
      {"book delete", [&](const std::u16string& u) { return info->DeleteAVedraAddressBook(u, nullptr); }},
      {"group edit", [&](const std::u16string& u) { return info->EditAVedraAddressBookGroup(u, {}, nullptr); }},
      {"group delete", [&](const std::u16string& u) { return info->DeleteAVedraAddressBookGroup(u, nullptr); }},
  };
  for (const auto& [name, call] : operations)
    for (const auto& uuid : hostile) EXPECT_EQ(Hex(call(uuid)), Hex(E_INVALIDARG)) << name << " " << U8(uuid);
  // Requests takes its own marking request out, so an empty list means that none of the 35 calls
  // reached the device.
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  std::vector<VedraAddressBookEntry> entries;
  // The UUID is valid here and the third text is not; it is refused with the same code, and again
  // no request goes out.
  EXPECT_EQ(Hex(info->GetVEDRAAddressBookEntries(W(kU), &entries, u"../")), Hex(E_INVALIDARG));
  EXPECT_EQ(Requests(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ZuDeviceModel
