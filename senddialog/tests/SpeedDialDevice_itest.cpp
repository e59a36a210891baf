// The speed dials against the device emulator through the fax service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "faxservice/testing/EmulatedDevice.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

namespace {

// Holds the helpers that reach the running emulator through device, so a test calls Start before
// any of them.
class SpeedDialDeviceTest : public ZuDeviceModel::testing::EmulatedDeviceTest {
 protected:
  // The argument order differs from StartDevice: the script comes second here and last there.
  void Start(const std::string& address, const std::string& script, const std::string& model = "xml",
             const std::string& models = "") {
    StartDevice(address, model, models, script);
  }
  // Joins the bytes of every regular file below the output directory. The directory walk has no
  // fixed order, so the result suits searches for presence or absence, not for the order of
  // requests.
  std::string DeviceFiles() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device->OutDir()))
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
      }
    return all;
  }
  // Replaces the emulator's fault rules.
  void SetRules(const std::string& rules) {
    const std::string script = zu::testing::MakeTempDir("rules") + "/rules.json";
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before curl reads it. Empty rules give an empty list, which clears the earlier ones.
    std::ofstream(script) << "{\"rules\": [" << rules << "]}";
    // The response body goes to /dev/null and -w prints the status code, so the output to compare
    // is just "200".
    const auto out = ZuIOStack::peers::Run({"curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-X", "POST",
                                            "--data-binary", "@" + script, "http://" + device->HostPort() +
                                                                                "/zu-device/script"});
    // A fatal assertion in a helper leaves only the helper. The calling test is marked failed but
    // goes on with its next line.
    ASSERT_EQ(out.text, "200") << rules;
  }
  struct Logged {
    std::string method, uri, body;  // the body canonical
    int status = 0;
  };
  // The requests logged after the first `from`, the address books' only.
  std::vector<Logged> AddressBookRequests(size_t from) const {
    std::vector<Logged> out;
    const auto lines = device->LogLines();
    // Expects the uri right after the method on a log line. Lines for other paths do not match and
    // are skipped.
    const std::regex fields(R"re("method": "([A-Z]+)", "uri": "(/AddressBook/[^"]*)")re");
    for (size_t i = from; i < lines.size(); ++i) {
      std::smatch m, st, file;
      if (!std::regex_search(lines[i], m, fields)) continue;
      Logged logged{m[1].str(), m[2].str(), "", 0};
      if (std::regex_search(lines[i], st, std::regex(R"re("status": ([0-9]+))re"))) logged.status = std::stoi(st[1]);
      // The log names the body's file relative to the output directory. Canonical XML removes
      // differences such as attribute order, so two bodies can be compared as plain strings. A
      // request without a body file keeps an empty body.
      if (std::regex_search(lines[i], file, std::regex(R"re("body_file": "([^"]+)")re")))
        logged.body = ZuIOStack::peers::Run({"xmllint", "--c14n", device->OutDir() + "/" + file[1].str()}).text;
      out.push_back(logged);
    }
    return out;
  }
};

struct Mediator : ZuDovecastBusinessLogicLib::CDovecastDialogMediator {
  Mediator() { m_wsName = u"CN12345:NW"; }
  // Tears down the device model while the derived object is still whole, before the base class
  // destructor runs.
  ~Mediator() override { UninitDeviceModel(); }
};

// The phone-book road end to end: on the fax service's list
// model (a phone book of 1, a group 2 and 5, no address book), the credentials the user gave carried by every
// write, a filed number stepped past, the device's list read back after each change.
TEST_F(SpeedDialDeviceTest, ThePhoneBookIsChangedWithTheCredentialsTheUserGave) {
  const std::string script = zu::testing::MakeTempDir("script") + "/phonebook.json";
  // The first rule answers 409 to a POST of a number already in the book, and the other three
  // demand Digest credentials for each kind of write. Reads match no rule, so the list can be
  // fetched before credentials are given. A times of 0 does not run out.
  std::ofstream(script) << R"({"rules": [
      {"name": "filed", "method": "POST", "uri": "/DevMgmt/FaxPhoneBookDyn.xml", "conflict_if_filed": true,
       "times": 0},
      {"name": "puts", "method": "PUT", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"},
      {"name": "posts", "method": "POST", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"},
      {"name": "deletes", "method": "DELETE", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"}]})";
  Start("127.0.41.3", script, "lists", std::string(ZU_TEST_SOURCE_DIR) + "/../../faxservice/service/tests/models");
  Mediator m;
  m.GetFaxPhoneBookCapabilities(nullptr);
  ASSERT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
  // This reference is taken once and used to the end, so the later checks see the list as each
  // change left it.
  auto& state = *m.GetDovecastDialogState();
  EXPECT_FALSE(m.GetDeviceSupportVEDRAAddBook());
  EXPECT_EQ(state.m_nMaxSpeedDials, 100);
  EXPECT_EQ(state.m_nMaxSpeedDialNameLength, 20);
  EXPECT_EQ(state.m_nMaxSpeedDialNumberLength, 50);
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 2u) << "the group takes no row";
  // Must come before the first write, since the rules ask for these credentials on every PUT, POST
  // and DELETE.
  EXPECT_EQ(m.TestCredentials(u"admin", u"s3cr3t!"), S_OK);
  ZuDeviceModel::FaxPhoneBookEntryInfo entry;
  // Starts on a number that is taken on purpose. The book holds 1, 2 and 5, so 2 is refused with
  // 409 and the add goes on to 3, which is free and comes back in the same entry.
  entry.IDNumber = 2;
  entry.Name = u"Lab";
  entry.PhoneNumber = u"5550100";
  EXPECT_EQ(m.AddNewPhoneBookEntry(entry), S_OK);
  EXPECT_EQ(entry.IDNumber, 3u) << "number 2 is the group's";
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 3u);
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.back().m_wsFirstName, u"Lab") << "filed last, in the device's order";
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.back().m_wsSecondaryID, u"3");
  // Takes the IDNumber, not the row: the new entry is in the third row here only because the
  // device lists it after 5.
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(3), S_OK);
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.size(), 2u);
  const std::string log = DeviceFiles();
  EXPECT_NE(log.find("\"DELETE\", \"uri\": \"/DevMgmt/FaxPhoneBookDyn.xml/3\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"status\": 409"), std::string::npos) << "the filed number was refused";
  EXPECT_NE(log.find("Digest ***"), std::string::npos) << "the writes carried the credentials";
  // The search covers the stored request bodies as well as the log, so the password must appear in
  // neither.
  EXPECT_EQ(log.find("s3cr3t!"), std::string::npos);
}

// The address-book road end to end on a device of two books, the last one full at its three entries: the speed
// dials are the last book's; an add goes to the last book, a conflict is sent again unchanged at most ten times,
// a full book ends the add; removals delete the contacts the numbers named when the batch began.
TEST_F(SpeedDialDeviceTest, TheAddressBookIsChangedInItsLastBook) {
  const std::string kTeam = "8d1c0e6a-1f00-4b5e-9a3c-000000000002";
  // Common start of the contact identifiers. The last digit is appended where a whole identifier
  // is needed.
  const std::string kContact = "5a0e3c2b-7d11-4c8e-8f00-0000000000d";
  Start("127.0.41.4", "", "abook-full");
  Mediator m;
  m.GetFaxPhoneBookCapabilities(nullptr);
  ASSERT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
  auto& state = *m.GetDovecastDialogState();
  ASSERT_TRUE(m.GetDeviceSupportVEDRAAddBook());
  EXPECT_EQ(state.m_nMaxSpeedDials, 99) << "whatever the book's own max";
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 3u) << "the last book's entries";
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.front().m_wsSecondaryID, u"1");
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.back().m_wsSecondaryID, u"3");

  // The cases share one device and depend on their order. The first files a contact and takes the
  // book from 3 rows to 4; the other two are refused and leave it at 4. The emulator refuses a
  // full book only under the full_at_max rule, so the first add still succeeds.
  const struct {
    const char* name;
    std::string rules;
    HRESULT result;
    std::vector<int> statuses;  // of the POSTs
    size_t rows;                // the list read afterwards
  } cases[] = {
      {"two conflicts, then filed",
       R"({"method": "POST", "uri": "/AddressBook/Contacts", "status": 409, "times": 2})",
       S_OK,
       {409, 409, 201},
       4},
      {"the book at its max", R"({"method": "POST", "uri": "/AddressBook/Contacts", "full_at_max": true, "times": 0})",
       ZuDovecastBusinessLogicLib::E_ZU_SPEED_DIALS_FULL, {413}, 4},
      {"conflicts always", R"({"method": "POST", "uri": "/AddressBook/Contacts", "status": 409, "times": 0})",
       static_cast<HRESULT>(0x83E8C6FF), std::vector<int>(10, 409), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRules(c.rules);
    // Everything logged up to here belongs to earlier cases; the requests are read from this index
    // on.
    const size_t mark = device->LogLines().size();
    ZuDovecastBusinessLogicLib::SpeedDialAddressBookEntry entry;
    entry.Name = entry.Contact.Name = u"Lab";
    entry.Contact.FaxNumber = u"5550100";
    EXPECT_EQ(m.AddNewVEDRAAddBookEntry(entry), c.result);
    std::vector<int> statuses;
    std::vector<std::string> bodies;
    for (const Logged& r : AddressBookRequests(mark))
      if (r.method == "POST") {
        statuses.push_back(r.status);
        bodies.push_back(r.body);
      }
    EXPECT_EQ(statuses, c.statuses);
    // Stops the test when no POST was logged, because the next check reads the first body.
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies[0].find("<AddressBookID>" + kTeam + "</AddressBookID>"), std::string::npos)
        << bodies[0];
    for (const std::string& body : bodies) EXPECT_EQ(body, bodies[0]) << "every try sends the same contact";
    EXPECT_EQ(state.m_SpeedDialList.m_Contacts.size(), c.rows) << "the list read again";
  }

  // Rows 1 and 3 checked, removed last first.
  SetRules("");
  const size_t mark = device->LogLines().size();
  // An emptied map starts a new batch of removals. Both calls below belong to it, so 1 still means
  // the contact that was first when the batch began.
  m.GetRemovalMap().clear();
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(3), S_OK);
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(1), S_OK);
  std::vector<std::string> deletes;
  for (const Logged& r : AddressBookRequests(mark))
    if (r.method == "DELETE") deletes.push_back(r.uri + " " + std::to_string(r.status));
  EXPECT_EQ(deletes, (std::vector<std::string>{"/AddressBook/Contacts/" + kContact + "3 200",
                                               "/AddressBook/Contacts/" + kContact + "1 200"}));
  // Four rows less the two removed. The old second row is now the first.
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 2u);
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.front().m_wsFirstName, u"Di Desk") << "renumbered from 1";
}
}  // namespace
