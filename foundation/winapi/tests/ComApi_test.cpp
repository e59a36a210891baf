/*
 * Checks the COM wrapper behind g_pComApi: releasing an interface, wrapping one in a VARIANT, and
 * the calls that pass straight through. A stack object with a visible reference count shows
 * whether a wrapper call gives back the references it takes, also when it leaves by an exception.
 * The failure tests catch _com_error and compare its code with what the VARIANT holds or with a
 * fixed value.
 */
#include "foundation/winapi/ComApi.h"

#include <gtest/gtest.h>

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"

namespace {

using ZuWinApi::g_pComApi;

// An object that counts its references and never frees itself, so that a test can read the count at any time.
class Counted : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<IUnknown>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Starts with the reference of the test itself, so a count of 1 at the end means nothing leaked
  // and nothing was released too often.
  ULONG refs = 1;
};

TEST(ComApiTest, ReleaseOfNullIsInvalidArgument) {
  EXPECT_EQ(g_pComApi->ReleaseInterface(nullptr), static_cast<HRESULT>(0x80070057));
}

TEST(ComApiTest, ReleaseAnswersTheRemainingCount) {
  Counted object;
  object.AddRef();
  EXPECT_EQ(g_pComApi->ReleaseInterface(&object), 1);
  EXPECT_EQ(g_pComApi->ReleaseInterface(&object), 0);
  EXPECT_EQ(object.refs, 0u);
}

// A null interface still sets the type: the result is VT_UNKNOWN with a null pointer, not
// VT_EMPTY.
TEST(ComApiTest, WrappingNullGivesAnEmptyUnknown) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(g_pComApi->WrapInVariant(nullptr, &v), S_OK);
  EXPECT_EQ(v.vt, VT_UNKNOWN);
  EXPECT_EQ(v.punkVal, nullptr);
}

// The count goes from 1 to 2 with the wrap and back to 1 when VariantClear releases the VARIANT's
// reference.
TEST(ComApiTest, WrappingHoldsOneReferenceOfItsOwn) {
  Counted object;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(g_pComApi->WrapInVariant(&object, &v), S_OK);
  EXPECT_EQ(v.vt, VT_UNKNOWN);
  EXPECT_EQ(v.punkVal, &object);
  EXPECT_EQ(object.refs, 2u);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.refs, 1u);
}

// The caller's VARIANT holds what VariantCopy cannot clear (an array by value): the copy fails.
TEST(ComApiTest, FailedCopyMarksTheVariantAndThrowsWithoutLeakingAReference) {
  Counted object;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  // Starts as a success code, so a call that does not throw fails the check below.
  HRESULT thrown = S_OK;
  try {
    g_pComApi->WrapInVariant(&object, &v);
  } catch (const _com_error& e) {
    thrown = e.Error();
  }
  EXPECT_TRUE(FAILED(thrown));
  // The failure reaches the caller twice, as the exception and as an error value in the VARIANT,
  // and both must carry the same code.
  EXPECT_EQ(v.vt, VT_ERROR);
  EXPECT_EQ(v.scode, thrown);
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComApiTest, WrappingIntoNoVariantThrowsInsteadOfWriting) {
  Counted object;
  HRESULT thrown = S_OK;
  try {
    g_pComApi->WrapInVariant(&object, nullptr);
  } catch (const _com_error& e) {
    thrown = e.Error();
  }
  EXPECT_EQ(thrown, E_INVALIDARG);
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComApiTest, ForwardedCallsGiveTheLayersResults) {
  GUID a = GUID_NULL, b = GUID_NULL;
  EXPECT_EQ(g_pComApi->CoCreateGuid(&a), S_OK);
  EXPECT_EQ(g_pComApi->CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == GUID_NULL);

  EXPECT_EQ(g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // S_FALSE still counts as an initialization, while RPC_E_CHANGED_MODE does not. Two of the three
  // calls therefore need the two CoUninitialize calls below.
  EXPECT_EQ(g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(g_pComApi->CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // Starts non-null, so the null check shows that the failed creation cleared the output. The
  // class id is a freshly made GUID, for which no class is registered.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(g_pComApi->CoCreateInstance(a, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            ::CoCreateInstance(a, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(object, nullptr);
  g_pComApi->CoUninitialize();
  g_pComApi->CoUninitialize();

  LPSTREAM stream = nullptr;
  // With a null handle the stream allocates its own memory, and TRUE makes the final release free
  // it.
  ASSERT_EQ(g_pComApi->CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("fax", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(g_pComApi->ReleaseInterface(stream), 0);
}

}  // namespace
