// WSD queries over the discovery fixture (reports from a thread of their own), the PnP-X association that makes the
// node and the queue after its delay, and the mutable instance collection.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/advapi/ServiceTable.h"
#include "platform/com/Apartment.h"
#include "platform/com/TaskMem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/setupapi/DevTree.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/PropertyStoreText.h"

namespace {

// These tests run WSD discovery queries against the one device that SetUp registers. A query given
// a receiver answers E_PENDING and reports through OnUpdate until a completion event arrives,
// while a query without one hands back a collection at once. The association test carries the
// instance found that way on to a device node and printer data, under a virtual clock. The last
// test puts such an instance into a separately created collection and looks it up there.
constexpr const char16_t* kIdentity = u"urn:uuid:12345678-1234-1234-1234-123456789abc";
constexpr const char16_t* kEndpoint =
    u"http://127.0.0.5/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery";

// Counts the reports and signals an event at the search's end.
class CReceiver : public IFunctionDiscoveryNotification {
 public:
  // The event is manual-reset and starts unsignalled, so a search that ends before the test begins
  // to wait still satisfies the wait.
  CReceiver() : m_hDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CReceiver() { CloseHandle(m_hDone); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed because the receiver lives on the stack of Reports. Its lifetime is that
  // scope, and Release never destroys it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Only additions that carry an instance are counted. The identifier is a plain string written by
  // the reporting thread, so it may be read only after m_hDone has been signalled.
  HRESULT STDMETHODCALLTYPE OnUpdate(QueryUpdateAction action, FDQUERYCONTEXT, IFunctionInstance* p) override {
    if (action == QUA_ADD && p != nullptr) {
      WCHAR* psz = nullptr;
      if (SUCCEEDED(p->GetID(&psz))) m_wsLastId = psz;
      // This runs even when GetID failed, because psz starts as null and CoTaskMemFree ignores
      // null.
      CoTaskMemFree(psz);
      ++m_nAdds;
      m_bOtherThread = GetCurrentThreadId() != m_dwCaller;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnError(HRESULT, FDQUERYCONTEXT, const WCHAR*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnEvent(DWORD dwEvent, FDQUERYCONTEXT, const WCHAR*) override {
    if (dwEvent == FD_EVENTID_SEARCHCOMPLETE) SetEvent(m_hDone);
    return S_OK;
  }

  HANDLE m_hDone;
  // Taken on the constructing thread, which is also the one that runs the query, so OnUpdate can
  // tell whether a report came from another thread.
  DWORD m_dwCaller = GetCurrentThreadId();
  std::atomic<int> m_nAdds{0};
  std::atomic<bool> m_bOtherThread{false};
  std::u16string m_wsLastId;
};

// Each test starts with COM initialised on its thread, a discovery object and a single registered
// device.
class WSDProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    m_pDiscovery = zu::fd::testing::CreateFunctionDiscovery();
    ASSERT_NE(m_pDiscovery, nullptr);
    zu::fd::WSDDevice d;
    d.wsIdentity = kIdentity;
    d.wsAddress = u"127.0.0.5";
    d.wsFriendlyName = u"Office WSD";
    d.wsHardwareId = u"WSDPRINT\\CORVO_Z100";
    // The association test sleeps for 4000 and then 2000 ms, on either side of this delay. Change
    // the three values together.
    d.dwAssociateDelayMs = 5000;
    ASSERT_EQ(zu::fd::AddWSDDevice(d), 0u);
  }
  void TearDown() override {
    zu::fd::WaitForAssociations();
    // The interface has to be released while COM is still initialised on this thread, so
    // CoUninitialize comes last.
    if (m_pDiscovery) m_pDiscovery->Release();
    CoUninitialize();
  }

  // The number of instances the query with one constraint reports, and the identifier of the last.
  int Reports(const char16_t* pszName, const std::u16string& wsValue, std::u16string& wsId) {
    // The query keeps using this object while it searches, so the wait for completion below must
    // come before the function returns.
    CReceiver receiver;
    IFunctionInstanceCollectionQuery* pQuery = nullptr;
    FDQUERYCONTEXT context = 0;
    // The checks here are EXPECT rather than ASSERT, because ASSERT macros return without a value
    // and this function returns an int.
    EXPECT_EQ(m_pDiscovery->CreateInstanceCollectionQuery(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, &receiver,
                                                          &context, &pQuery),
              S_OK);
    EXPECT_EQ(pQuery->AddQueryConstraint(pszName, wsValue.c_str()), S_OK);
    IFunctionInstanceCollection* pNone = nullptr;
    EXPECT_EQ(pQuery->Execute(&pNone), E_PENDING);
    // The limit turns a search that never completes into a failed check instead of a hung test
    // run.
    EXPECT_EQ(WaitForSingleObject(receiver.m_hDone, 10000), WAIT_OBJECT_0);
    pQuery->Release();
    // With no additions the flag keeps its initial false, so the thread is checked only when
    // something was reported.
    if (receiver.m_nAdds > 0) {
      EXPECT_TRUE(receiver.m_bOtherThread) << "reported from the query's thread";
    }
    wsId = receiver.m_wsLastId;
    return receiver.m_nAdds;
  }

  IFunctionDiscovery* m_pDiscovery = nullptr;
};

TEST_F(WSDProviderTest, QueriesMatchByIdentityOrAddress) {
  const struct {
    const char* name;
    const char16_t* constraint;
    std::u16string value;
    int reports;
  } cases[] = {
      {"identity", FD_QUERYCONSTRAINT_PROVIDERINSTANCEID, kIdentity, 1},
      {"identity in capitals", FD_QUERYCONSTRAINT_PROVIDERINSTANCEID,
       u"URN:UUID:12345678-1234-1234-1234-123456789ABC", 1},
      {"other identity", FD_QUERYCONSTRAINT_PROVIDERINSTANCEID, u"urn:uuid:00000000-0000-0000-0000-000000000000", 0},
      {"address", WSD_QUERYCONSTRAINT_REMOTEADDRESS, kEndpoint, 1},
      {"other address", WSD_QUERYCONSTRAINT_REMOTEADDRESS,
       u"http://127.0.0.6/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery", 0},
      {"unknown constraint", u"Color", u"red", 0},
  };
  for (const auto& c : cases) {
    std::u16string wsId;
    EXPECT_EQ(Reports(c.constraint, c.value, wsId), c.reports) << c.name;
    // Cases that expect no report leave the identifier empty, so it is compared only for matches.
    if (c.reports) {
      EXPECT_EQ(wsId, std::u16string(FCTN_CATEGORY_WSDISCOVERY) + u"//" + kIdentity) << c.name;
    }
  }
  // The log must hold exactly one query per case, so nothing in SetUp may execute a query.
  ASSERT_EQ(zu::fd::ExecutedQueries().size(), std::size(cases));
  // Index 3 is the "address" row. Reordering the table means changing this index as well.
  EXPECT_EQ(zu::fd::ExecutedQueries()[3].constraints[0].second, kEndpoint);
  zu::services::ServiceEntry entry;
  EXPECT_TRUE(zu::services::FindService(u"fdPHost", entry));
  EXPECT_TRUE(zu::services::FindService(u"FDResPub", entry));
}

TEST_F(WSDProviderTest, AssociationMakesNodeAndQueueAfterItsDelayAndDeleteRemovesThem) {
  // Created before the first tick count is read. The exact 6000 ms expected below, 4000 plus 2000,
  // depends on Sleep and GetTickCount following this clock.
  zu::VirtualClock clock;
  IFunctionInstanceCollectionQuery* pQuery = nullptr;
  ASSERT_EQ(m_pDiscovery->CreateInstanceCollectionQuery(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, nullptr, nullptr,
                                                        &pQuery),
            S_OK);
  ASSERT_EQ(pQuery->AddQueryConstraint(FD_QUERYCONSTRAINT_PROVIDERINSTANCEID, kIdentity), S_OK);
  IFunctionInstanceCollection* pFound = nullptr;
  ASSERT_EQ(pQuery->Execute(&pFound), S_OK) << "without a receiver the query answers at once";
  pQuery->Release();
  DWORD dwCount = 0;
  ASSERT_EQ(pFound->GetCount(&dwCount), S_OK);
  ASSERT_EQ(dwCount, 1u);
  IFunctionInstance* pInstance = nullptr;
  ASSERT_EQ(pFound->Item(0, &pInstance), S_OK);
  IPNPXAssociation* pAssociation = nullptr;
  ASSERT_EQ(pInstance->QueryService(CLSID_PNPXAssociation, IID_IPNPXAssociation,
                                    reinterpret_cast<void**>(&pAssociation)),
            S_OK);
  const std::u16string wsNode = zu::fd::WSDNodeId(kIdentity);
  std::u16string wsCanonical;
  const DWORD dwStart = GetTickCount();
  ASSERT_EQ(pAssociation->Associate(nullptr), S_OK);
  // At 4000 ms of the 5000 ms delay the node must still be absent. The next sleep takes the total
  // to 6000 ms, past the delay.
  Sleep(4000);
  EXPECT_FALSE(zu::devtree::FindNode(wsNode, wsCanonical)) << "not before the delay";
  Sleep(2000);
  EXPECT_TRUE(zu::devtree::FindNode(wsNode, wsCanonical));
  EXPECT_EQ(GetTickCount() - dwStart, 6000u);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_EQ(zu::spool::GetPrinterData(u"Office WSD", u"PnPData", u"DeviceInstanceId", type, data), 0u);
  // The value is compared as a zero-terminated UTF-16 string, which ties the queue's printer data
  // to the same node as the device tree.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data())), wsNode);

  EXPECT_EQ(pAssociation->Delete(nullptr), S_OK);
  EXPECT_FALSE(zu::devtree::FindNode(wsNode, wsCanonical));
  // Delete has to undo both results of the association, the node and the queue's data, so both are
  // looked up again.
  EXPECT_NE(zu::spool::GetPrinterData(u"Office WSD", u"PnPData", u"DeviceInstanceId", type, data), 0u);
  EXPECT_EQ(pAssociation->Delete(nullptr), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) << "nothing left to delete";
  pAssociation->Release();
  pInstance->Release();
  pFound->Release();
}

TEST_F(WSDProviderTest, InstanceCollectionFindsByIdentifier) {
  IFunctionInstanceCollection* pCollection = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FunctionInstanceCollection, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IFunctionInstanceCollection, reinterpret_cast<void**>(&pCollection)),
            S_OK);
  IFunctionInstanceCollectionQuery* pQuery = nullptr;
  ASSERT_EQ(m_pDiscovery->CreateInstanceCollectionQuery(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, nullptr, nullptr,
                                                        &pQuery),
            S_OK);
  IFunctionInstanceCollection* pFound = nullptr;
  ASSERT_EQ(pQuery->Execute(&pFound), S_OK);
  pQuery->Release();
  IFunctionInstance* pInstance = nullptr;
  ASSERT_EQ(pFound->Item(0, &pInstance), S_OK);
  ASSERT_EQ(pCollection->Add(pInstance), S_OK);
  // The 99 is a value Get must overwrite. Starting from 0 would let the check pass even if no
  // index was written.
  DWORD dwIndex = 99;
  IFunctionInstance* pKnown = nullptr;
  const std::u16string wsId = std::u16string(FCTN_CATEGORY_WSDISCOVERY) + u"//" + kIdentity;
  ASSERT_EQ(pCollection->Get(wsId.c_str(), &dwIndex, &pKnown), S_OK);
  EXPECT_EQ(dwIndex, 0u);
  pKnown->Release();
  EXPECT_EQ(pCollection->Get(u"Provider\\Microsoft.Networking.WSD//other", &dwIndex, &pKnown),
            HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  // The collection holds one instance, so index 1 is the first one past the end.
  EXPECT_EQ(pCollection->Item(1, &pKnown), E_INVALIDARG);
  EXPECT_EQ(pCollection->Delete(0), S_OK);
  // A non-zero start proves that GetCount really writes the zero.
  DWORD dwCount = 7;
  EXPECT_EQ(pCollection->GetCount(&dwCount), S_OK);
  EXPECT_EQ(dwCount, 0u);
  pInstance->Release();
  pFound->Release();
  pCollection->Release();
}

}  // namespace
