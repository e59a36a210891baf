// The fax configuration against the device emulator, through a data adaptor built as a job builds it: the
// capabilities, the settings, a setup save and a forwarding save read back from the request log, the caller-ID
// list, an HTTP failure, and a device whose tree lists neither the caller-ID list nor ConsumableConfigCap.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "faxservice/service/FaxCallerIdInfo.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/FaxForwardingInfo.h"
#include "faxservice/service/FaxSetupWizardInfo.h"
#include "faxservice/service/tests/DeviceStack.h"
#include "platform/base/Utf.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;

// Checks that fax settings survive the way between the service's structures and the device's XML,
// in both directions. Each test starts its own emulator and puts a JobStack on it, whose adaptor
// the info objects read through. Saves are judged by the PUT body the emulator kept, and some also
// by a second read. Output variables often start with a value the device would not give, so a
// check can tell an overwritten result from an untouched one. The emulator is declared before the
// stack, so the stack is torn down while the device still runs.
constexpr HRESULT kNotSupplied = static_cast<HRESULT>(0x83E8E8EA);

std::string Models() { return zu::testing::SourceDir() + "/models"; }

// The date is fixed, so expected time stamps can be written out: At(8, 0) becomes
// 2021-04-20T08:00:00Z. Day 2 is Tuesday, as SYSTEMTIME counts from Sunday as 0, and it fits that
// date.
SYSTEMTIME At(WORD hour, WORD minute) {
  SYSTEMTIME t = {};
  t.wYear = 2021;
  t.wMonth = 4;
  t.wDay = 20;
  t.wHour = hour;
  t.wMinute = minute;
  t.wDayOfWeek = 2;
  return t;
}

TEST(FaxConfigDevice, CapabilitiesAndSettings) {
  zu::testing::CDeviceEmulator device("127.0.40.1", "faxconfig", Models());
  JobStack job(device.HostPort());
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  CFaxDataAdaptor& a = *job.adaptor;

  // 77 is a marker: the length query below fails and must leave it as it was.
  DWORD company = 0, low = 0, high = 0, prefixLength = 77;
  EXPECT_EQ(Hex(a.GetMaxCompanyNameLength(&company)), Hex(S_OK));
  EXPECT_EQ(company, 20u);
  EXPECT_EQ(Hex(a.GetMinPickupRings(&low)), Hex(S_OK));
  EXPECT_EQ(Hex(a.GetMaxPickupRings(&high)), Hex(S_OK));
  EXPECT_EQ(low, 1u);
  EXPECT_EQ(high, 5u);
  std::vector<DWORD> trays;
  EXPECT_EQ(Hex(a.GetDefaultTraySupported(&trays)), Hex(S_OK));
  // Compares the order too, so the list must come back as 20, 0, 1.
  EXPECT_EQ(trays, (std::vector<DWORD>{20, 0, 1}));
  bool has = true;
  EXPECT_EQ(Hex(a.HasFaxNumberPrefixFeature(&has)), Hex(kNotSupplied));
  // A value that was not supplied leaves the caller's true in place, unlike the refused document
  // below, which sets it to false. Callers therefore cannot rely on the output after a failure.
  EXPECT_TRUE(has);
  EXPECT_EQ(Hex(a.GetMaxFaxNumberPrefixLength(&prefixLength)), Hex(kNotSupplied));
  EXPECT_EQ(prefixLength, 77u);
  // A capability document of another kind is refused by the cache's factory.
  EXPECT_EQ(Hex(a.HasTALVEXDefaultFeature(&has)), Hex(static_cast<HRESULT>(0x83E8EEDB)));
  EXPECT_FALSE(has);

  // Settings from the tree's FaxConfigDyn, off its default URI.
  std::u16string prefix = u"old";
  // 9 and the true below differ from the expected 2 and false, so a getter that returned S_OK
  // without writing would be caught.
  DWORD junk = 9;
  bool fromComputer = true;
  EXPECT_EQ(Hex(a.GetFaxPrefix(&prefix)), Hex(S_OK));
  EXPECT_EQ(U8(prefix), "");
  EXPECT_EQ(Hex(a.GetJunkFaxState(&junk)), Hex(S_OK));
  EXPECT_EQ(junk, 2u);
  EXPECT_EQ(Hex(a.IsFaxFromComputerEnabled(&fromComputer)), Hex(S_OK));
  EXPECT_FALSE(fromComputer);

  // Info returns the object with a reference already taken; the Dispose at the end of the test
  // gives it back.
  CFaxSetupWizardInfo* setup = job.Info<CFaxSetupWizardInfo>();
  FaxSetupWizardData data;
  EXPECT_EQ(Hex(setup->GetFaxSetupWizardInfoFromDevice(&data)), Hex(S_OK));
  EXPECT_EQ(U8(data.CompanyName), "Zu Test Office");
  EXPECT_EQ(data.SystemAutoPrintConfirmation, 2u);
  EXPECT_EQ(data.SendNumberPrefixUsed, 1u);
  EXPECT_EQ(data.FaxRingsToAnswer, 5);

  CFaxForwardingInfo* forwarding = job.Info<CFaxForwardingInfo>();
  FaxForwardingData forward;
  // Marks a field the read does not fill: the seconds come from the device as 30, while the
  // milliseconds must still be 7 afterwards.
  forward.ForwardStartTime.wMilliseconds = 7;
  EXPECT_EQ(Hex(forwarding->GetFaxForwardingInfoFromDevice(&forward)), Hex(S_OK));
  EXPECT_EQ(forward.ReceiveForward, 2u);
  EXPECT_EQ(forward.ForwardStartTime.wYear, 2021);
  EXPECT_EQ(forward.ForwardStartTime.wSecond, 30);
  EXPECT_EQ(forward.ForwardStartTime.wMilliseconds, 7);
  EXPECT_EQ(Requests(device, "GET", "/Fax/ConfigDyn.xml", 1).size() >= 1, true);
  // With a minimum of 0, Requests looks at the log once and does not wait. The call above has
  // already waited for the settings request to be logged.
  EXPECT_TRUE(Requests(device, "GET", "/DevMgmt/FaxConfigDyn.xml", 0).empty());
  setup->Dispose();
  forwarding->Dispose();
}

TEST(FaxConfigDevice, SetupSaveAndForwardingSave) {
  zu::testing::CDeviceEmulator device("127.0.40.2", "faxconfig", Models());
  JobStack job(device.HostPort());
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  CFaxSetupWizardInfo* setup = job.Info<CFaxSetupWizardInfo>();
  FaxSetupWizardData data;
  data.CompanyName = u"New Name";
  data.PhoneNumber = u"5550111";
  data.FaxRingsToAnswer = 3;
  // 2 is written as "disabled", and the prefix "9" set next is then sent as an empty element, not
  // as 9.
  data.SendNumberPrefixUsed = 2;
  data.FaxNumberPrefix = u"9";
  data.AdditionalPhoneLine = 1;  // the device's line is not supported here
  // Like the phone line above, this value is set but its element must be missing from the body.
  data.DetectDialTone = 1;
  data.SystemAutoPrintConfirmation = 3;
  // Both time-outs are lowered first so that the 30000 found after the save must have been set by
  // it.
  job.connection->SetReadTimeout(1000);
  job.connection->SetWriteTimeout(1000);
  ASSERT_EQ(Hex(setup->SaveFaxSetupWizardInfoToDevice(data, nullptr)), Hex(S_OK));
  EXPECT_EQ(job.connection->GetReadTimeout(), 30000u);
  EXPECT_EQ(job.connection->GetWriteTimeout(), 30000u);

  const auto puts = Requests(device, "PUT", "/Fax/ConfigDyn.xml", 1);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_NE(puts[0].find("text/xml"), std::string::npos) << puts[0];
  const std::string body = BodyFile(device, puts[0]);
  ASSERT_FALSE(body.empty()) << puts[0];
  // Without a schema, xmllint tests well-formedness; names, namespaces and order are checked by
  // the script below.
  EXPECT_EQ(ZuIOStack::peers::Run({"xmllint", "--noout", body}).exitCode, 0);
  // ElementTree gives a tag as {namespace}name, which makes the check independent of prefixes. The
  // script prints the root, its schemaLocation, the sections in order, and the first and last
  // child of SystemSettings, because the order of elements is part of what is checked.
  const std::string check =
      "import sys, xml.etree.ElementTree as ET\n"
      "r = ET.parse(sys.argv[1]).getroot()\n"
      "print(r.tag)\n"
      "print(r.get('{http://www.w3.org/2001/XMLSchema-instance}schemaLocation'))\n"
      "print(' '.join(c.tag.split('}')[1] for c in r))\n"
      "s = r[0]\n"
      "print(s[0].tag)\n"
      "print(s[-1].tag)\n";
  const std::string out = ZuIOStack::peers::Run({"python3", "-c", check, body}).text;
  const std::string base = zu::ToUtf8(ZuFaxXml::ns::k_faxcfgdyn);
  const std::string dd = zu::ToUtf8(ZuFaxXml::ns::k_dd);
  const std::string fax = zu::ToUtf8(ZuFaxXml::ns::k_fax);
  EXPECT_EQ(out, "{" + base + "}FaxConfigDyn\n" + base + " FaxConfigDyn.xsd\nSystemSettings ReceiveSettings SendSettings\n{" +
                     dd + "}CompanyName\n{" + fax + "}SystemAutoPrintConfirmation\n");
  EXPECT_EQ(XPath(body, "string(//*[local-name()='SendNumberPrefixUsed'])"), "disabled");
  // The count is needed beside the length: string-length of a missing element is 0 as well, so the
  // length alone could not tell empty from absent.
  EXPECT_EQ(XPath(body, "count(//*[local-name()='FaxNumberPrefix'])"), "1");
  EXPECT_EQ(XPath(body, "string-length(//*[local-name()='FaxNumberPrefix'])"), "0");
  EXPECT_EQ(XPath(body, "count(//*[local-name()='AdditionalPhoneLine'])"), "0");
  EXPECT_EQ(XPath(body, "count(//*[local-name()='DetectDialTone'])"), "0");
  // The answer mode was never set in data, yet its element is sent, empty, and not left out.
  EXPECT_EQ(XPath(body, "count(//*[local-name()='ReceiveAnswerMode'])"), "1");
  EXPECT_EQ(XPath(body, "string-length(//*[local-name()='ReceiveAnswerMode'])"), "0");

  // The next read shows the device's merge.
  FaxSetupWizardData after;
  EXPECT_EQ(Hex(setup->GetFaxSetupWizardInfoFromDevice(&after)), Hex(S_OK));
  EXPECT_EQ(U8(after.CompanyName), "New Name");
  EXPECT_EQ(after.SendNumberPrefixUsed, 2u);
  EXPECT_EQ(after.FaxRingsToAnswer, 3);
  EXPECT_EQ(after.SystemAutoPrintConfirmation, 3u);
  setup->Dispose();

  CFaxForwardingInfo* forwarding = job.Info<CFaxForwardingInfo>();
  FaxForwardingData forward;
  forward.ReceiveForward = 1;
  forward.FaxForwardingNumber = u"5551234";
  forward.ForwardStartTime = At(8, 0);
  forward.ForwardStopTime = At(18, 0);
  ASSERT_EQ(Hex(forwarding->SaveFaxForwardingInfoToDevice(forward, nullptr)), Hex(S_OK));
  // The setup save's PUT is still in the log, so two are awaited and the forwarding save is the
  // second.
  const auto both = Requests(device, "PUT", "/Fax/ConfigDyn.xml", 2);
  ASSERT_EQ(both.size(), 2u);
  const std::string fbody = BodyFile(device, both[1]);
  // A forwarding save sends ReceiveSettings alone, where the setup save sent three sections.
  EXPECT_EQ(XPath(fbody, "count(/*/*)"), "1");
  EXPECT_EQ(XPath(fbody, "string(/*/*[local-name()='ReceiveSettings']/*[local-name()='FaxForwardingNumber'])"), "5551234");
  EXPECT_EQ(XPath(fbody, "string(//*[local-name()='ReceiveForward'])"), "forward");
  EXPECT_EQ(XPath(fbody, "string(//*[local-name()='ForwardStartTime']/*[local-name()='TimeStamp'])"), "2021-04-20T08:00:00Z");
  EXPECT_EQ(XPath(fbody, "string(//*[local-name()='ForwardStopTime']/*[local-name()='TimeStamp'])"), "2021-04-20T18:00:00Z");
  FaxForwardingData read;
  EXPECT_EQ(Hex(forwarding->GetFaxForwardingInfoFromDevice(&read)), Hex(S_OK));
  EXPECT_EQ(read.ReceiveForward, 1u);
  EXPECT_EQ(U8(read.FaxForwardingNumber), "5551234");
  EXPECT_EQ(read.ForwardStopTime.wHour, 18);
  std::vector<std::pair<DWORD, std::u16string>> table;
  EXPECT_EQ(Hex(forwarding->GetFaxRecieveForwardDisplay(table)), Hex(S_OK));
  // Fatal, because the next line reads index 2.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(U8(table[2].second), "On - Print and Forward");
  forwarding->Dispose();
}

TEST(FaxConfigDevice, CallerIds) {
  zu::testing::CDeviceEmulator device("127.0.40.3", "faxconfig", Models());
  JobStack job(device.HostPort());
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  // Built by hand because Initialize takes just the adaptor here, while Info passes a factory and
  // a client too.
  auto* callers = new CFaxCallerIdInfo();
  callers->AddRef();
  ASSERT_EQ(Hex(callers->Initialize(job.adaptor)), Hex(S_OK));
  std::vector<FaxCallerIdEntry> entries;
  // The same vector goes in twice; still finding 3 entries, not 6, shows that a read replaces the
  // old content.
  for (size_t read = 1; read <= 2; ++read) {
    ASSERT_EQ(Hex(callers->GetFaxCallerIdEntries(&entries)), Hex(S_OK));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(U8(entries[0].EntryNumber), "5550199");
    EXPECT_EQ(U8(entries[0].EntryName), "");
    EXPECT_EQ(entries[0].EntryBlockedStatus, 2u);
    EXPECT_EQ(entries[1].EntryNameAbsence, 1u);
    EXPECT_EQ(entries[1].EntryBlockedStatus, 1u);
    EXPECT_EQ(entries[2].EntryNumberAbsence, 0u);
    EXPECT_EQ(entries[2].EntryBlockedStatus, 2u);
    // Every list read goes to the device.
    EXPECT_EQ(Requests(device, "GET", "/DevMgmt/CallerIdList.xml", read).size(), read);
  }
  callers->Dispose();
}

TEST(FaxConfigDevice, RefusedSave) {
  const std::string script = zu::testing::MakeTempDir("script") + "/refuse.json";
  // The rule refuses PUT requests for any URI and leaves GET alone, so the stack can still
  // initialize. The stream closes at the end of the statement, before the emulator is given the
  // file.
  std::ofstream(script) << R"({"rules": [{"name": "refuse", "method": "PUT", "uri": "*", "status": 400, "times": 0}]})";
  {
    zu::testing::CDeviceEmulator device("127.0.40.4", "faxconfig", Models(), script);
    JobStack job(device.HostPort());
    ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
    // Counted after the stack is built and before the info object exists, so that after its
    // Dispose the count must be back here even though the save failed.
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    CFaxSetupWizardInfo* setup = job.Info<CFaxSetupWizardInfo>();
    FaxSetupWizardData data;
    // The low word 0x0190 is 400, the HTTP status, under the prefix 0x8019 for HTTP errors.
    EXPECT_EQ(Hex(setup->SaveFaxSetupWizardInfoToDevice(data, nullptr)), Hex(static_cast<HRESULT>(0x80190190)));
    setup->Dispose();
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "the document is released";
    EXPECT_EQ(job.connection->GetReadTimeout(), 30000u);
  }
}

TEST(FaxConfigDevice, UnlistedResources) {
  // The descriptors' URIs live for the process; start as a process that met no other device.
  Resources::VedraCallerIdList.ReplaceUri(u"");
  Resources::VedraConsumableConfigCap.ReplaceUri(u"");
  zu::testing::CDeviceEmulator device("127.0.40.5", "faxconfig-unlisted", Models());
  JobStack job(device.HostPort());
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  // Starts with one entry so that the empty check proves the failing call clears the list.
  std::vector<FaxCallerIdEntry> entries(1);
  EXPECT_EQ(Hex(job.adaptor->GetCallerIDLog(&entries)), Hex(E_INVALIDARG));
  EXPECT_TRUE(entries.empty());
  bool has = true;
  // Differs from the 0x83E8EEDB of the first test: there the document was refused for its kind,
  // here the device's tree does not list it.
  EXPECT_EQ(Hex(job.adaptor->HasTALVEXDefaultFeature(&has)), Hex(static_cast<HRESULT>(0x83E8E8E8)));
  EXPECT_FALSE(has);
  // The failures have to be decided without asking the device, so neither name may occur in a
  // logged request.
  for (const auto& line : device.LogLines()) {
    EXPECT_EQ(line.find("CallerIdList"), std::string::npos) << line;
    EXPECT_EQ(line.find("ConsumableConfigCap"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace ZuDeviceModel
