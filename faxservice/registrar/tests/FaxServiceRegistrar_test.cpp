// The registrar's one object: the fax service's factory, registered under its service type while the program
// starts, and the service it makes before its initialisation.
#include <gtest/gtest.h>

#include "faxservice/service/FaxService.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "foundation/utils/Disposable.h"
#include "platform/testing/Hex.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::Hex;

TEST(FaxServiceTest, FactoryAndRegistrar) {
  // The registrar linked into this test registered the fax service's factory.
  IServiceFactory* pFactory = nullptr;
  ASSERT_EQ(CServiceRegistry::Instance().GetServiceFactory(kServiceTypeFax, &pFactory), S_OK);
  IServiceModelBase* pService = nullptr;
  ASSERT_EQ(pFactory->CreateInstance(&pService), S_OK);
  pFactory->Dispose();
  auto* pFax = dynamic_cast<IFaxService*>(static_cast<IDisposable*>(pService));
  ASSERT_NE(pFax, nullptr);
  EXPECT_NE(dynamic_cast<CFaxService*>(pFax), nullptr);
  EXPECT_EQ(dynamic_cast<ZuUtils::CDisposable*>(pService)->GetRefCount(), 1);

  // Before Initialize.
  EXPECT_EQ(Hex(pService->OpenSession(nullptr, 0)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(pService->CloseSession()), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(pService->PurgeXmlFileCache()), Hex(ZU_HRESULT(0xE8F9)));
  EXPECT_EQ(Hex(pFax->SetEWSCredentials(u"admin", u"secret")), Hex(S_OK));
  IFaxCapabilities* pCapabilities = reinterpret_cast<IFaxCapabilities*>(1);
  EXPECT_EQ(Hex(pFax->GetCapabilities(nullptr)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(pFax->GetCapabilities(&pCapabilities)), Hex(E_INVALIDARG)) << "no device or data adaptor yet";
  EXPECT_EQ(pCapabilities, nullptr);
  IFaxBlockListInfo* pBlockList = reinterpret_cast<IFaxBlockListInfo*>(1);
  EXPECT_EQ(Hex(pFax->GetFaxBlockListInfo(&pBlockList)), Hex(E_INVALIDARG));
  EXPECT_EQ(pBlockList, nullptr);
  IFaxPhoneBookInfo* pPhoneBook = reinterpret_cast<IFaxPhoneBookInfo*>(1);
  EXPECT_EQ(Hex(pFax->GetFaxPhoneBookInfo(&pPhoneBook)), Hex(E_INVALIDARG));
  EXPECT_EQ(pPhoneBook, nullptr);
  // Without the stack the product objects refuse their initialisation and are not handed out.
  IProductInfo* pInfo = reinterpret_cast<IProductInfo*>(1);
  EXPECT_TRUE(FAILED(pFax->GetProductInfo(&pInfo)));
  EXPECT_EQ(pInfo, nullptr);
  IProductSettings* pSettings = reinterpret_cast<IProductSettings*>(1);
  EXPECT_TRUE(FAILED(pFax->GetProductSettings(&pSettings)));
  EXPECT_EQ(pSettings, nullptr);
  IFaxLogInfo* pLogInfo = reinterpret_cast<IFaxLogInfo*>(1);
  EXPECT_EQ(Hex(pFax->GetFaxLogInfo(&pLogInfo, 0)), Hex(E_INVALIDARG)) << "no data adaptor yet";
  EXPECT_EQ(pLogInfo, nullptr);
  IFaxJobFactory* pJobs = nullptr;
  EXPECT_EQ(Hex(pFax->GetJobFactory(nullptr, 0)), Hex(E_INVALIDARG));
  // A factory is made, but the service has no aggregator or cache yet; the caller keeps the factory.
  EXPECT_EQ(Hex(pFax->GetJobFactory(&pJobs, 0)), Hex(E_FAIL));
  ASSERT_NE(pJobs, nullptr);
  pJobs->Dispose();
  pService->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
