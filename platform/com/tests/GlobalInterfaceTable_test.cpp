/*
 * Checks the process-wide table that passes interface pointers between threads by cookie. A
 * pointer is registered on the test's single-threaded apartment thread, fetched by cookie on
 * another, and released by the table when the cookie is revoked. The counts of the registered
 * TestObject show which references belong to the table and which to the caller. Tests of
 * _com_error, which carries an HRESULT as a C++ exception, close the file.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/Com.h"
#include "platform/com/tests/TestObject.h"

namespace {

// Enters a single-threaded apartment before it asks for the table, since creation needs one.
// TearDown goes the other way and releases the table before it leaves the apartment.
class Table : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&git_)),
              S_OK);
  }
  void TearDown() override {
    git_->Release();
    CoUninitialize();
  }
  IGlobalInterfaceTable* git_ = nullptr;
};

// The object has one reference from new and one from the table. The worker thread's two fetched
// pointers add their own and release them, so the count is back at 2 after the join.
TEST_F(Table, RoundTripAcrossThreads) {
  bool destroyed = false;
  auto* object = new TestObject(11, &destroyed);
  DWORD cookie = 0;
  ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<ITestValue*>(object), IID_ITestValue, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(object->Refs(), 2u) << "the table holds one reference";

  std::thread([&] {
    // The worker needs an apartment of its own before it may fetch; the one entered in SetUp
    // belongs to the test's thread.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ITestValue* fetched = nullptr;
    ASSERT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_ITestValue, reinterpret_cast<void**>(&fetched)), S_OK);
    EXPECT_EQ(fetched->Value(), 11);
    ITestOther* other = nullptr;
    EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_ITestOther, reinterpret_cast<void**>(&other)), S_OK)
        << "any interface of the registered object";
    other->Release();
    fetched->Release();
    CoUninitialize();
  }).join();

  EXPECT_EQ(object->Refs(), 2u);
  // Gives up the creator's reference, which leaves the table as the sole owner until the cookie is
  // revoked.
  object->Release();
  EXPECT_FALSE(destroyed) << "kept alive by the table";
  EXPECT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_TRUE(destroyed) << "revoking releases the table's reference";

  // The revoked cookie is now invalid, and the non-null start value shows that the failed fetch
  // clears the output.
  void* out = &cookie;
  EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_ITestValue, &out), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(git_->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG) << "revoked twice";
}

// Failed registrations must not keep a reference, so the count is still 1 at the end.
TEST_F(Table, RegistrationErrors) {
  auto* object = new TestObject(1);
  // Starts at 123 so that the 0 afterwards proves the failure cleared it.
  DWORD cookie = 123;
  EXPECT_EQ(git_->RegisterInterfaceInGlobal(static_cast<ITestValue*>(object), IID_ITestMissing, &cookie),
            E_NOINTERFACE);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(git_->RegisterInterfaceInGlobal(nullptr, IID_ITestValue, &cookie), E_INVALIDARG);
  EXPECT_EQ(git_->RegisterInterfaceInGlobal(static_cast<ITestValue*>(object), IID_ITestValue, nullptr), E_INVALIDARG);
  EXPECT_EQ(git_->GetInterfaceFromGlobal(0, IID_ITestValue, nullptr), E_INVALIDARG);
  EXPECT_EQ(object->Refs(), 1u);
  object->Release();
}

// Registering one object twice gives two entries with a reference each, even though the object is
// the same. The count of 3 falls to 1 with the two revocations, and the final Release reaches 0.
TEST_F(Table, CookiesAreDistinctAndNeedAnApartment) {
  auto* object = new TestObject(2);
  DWORD a = 0;
  DWORD b = 0;
  ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<ITestValue*>(object), IID_ITestValue, &a), S_OK);
  ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<ITestValue*>(object), IID_ITestOther, &b), S_OK);
  EXPECT_NE(a, b);
  // This thread enters no apartment, and the fixture's single-threaded one does not extend to it,
  // so even a valid cookie is refused.
  std::thread([&] {
    void* out = nullptr;
    EXPECT_EQ(git_->GetInterfaceFromGlobal(a, IID_ITestValue, &out), CO_E_NOTINITIALIZED);
  }).join();
  EXPECT_EQ(git_->RevokeInterfaceFromGlobal(a), S_OK);
  EXPECT_EQ(git_->RevokeInterfaceFromGlobal(b), S_OK);
  EXPECT_EQ(object->Release(), 0u);
}

TEST(ComError, CarriesItsCode) {
  try {
    _com_issue_error(E_NOINTERFACE);
    FAIL() << "no throw";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_NOINTERFACE);
    // An ordinary HRESULT carries no dispatch code, which is reported as 0 and leads to the
    // message in hexadecimal.
    EXPECT_EQ(e.WCode(), 0);
    EXPECT_EQ(std::u16string(e.ErrorMessage()), u"Unknown error 0x80004002");
  }
  // Dispatch codes are offset into a range of HRESULTs: 5 becomes 0x80040200 + 5 = 0x80040205.
  // WCode() takes the offset off again, and the message then shows the code 5.
  _com_error dispatch(_com_error::WCodeToHRESULT(5));
  EXPECT_EQ(dispatch.Error(), static_cast<HRESULT>(0x80040205));
  EXPECT_EQ(dispatch.WCode(), 5);
  EXPECT_EQ(std::u16string(dispatch.ErrorMessage()), u"IDispatch error #5");
}

}  // namespace
