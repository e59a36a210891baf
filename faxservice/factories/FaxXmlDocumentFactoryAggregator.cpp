/*
 * Creates the schema factories of the fax service one after another from a fixed table and
 * registers each with the aggregator. A table row holds the class name for traces, a creator
 * function and what an allocation failure means: a null factory handed on, an exception let out,
 * or the step skipped. Initialize walks the rows in order, and a failed registration does not stop
 * it. Two steps are also known by their position, so the order of the table matters.
 */
#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"

#include <cstdio>
#include <exception>
#include <new>

#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxservice/factories/FaxXsdFactories.h"
#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

namespace {

using OOM = CFaxXmlDocumentFactoryAggregator::OutOfMemory;
namespace R = Resources;

// The steps that yield a null factory allocate without throwing; the others let std::bad_alloc out.
template <class T>
IXsdFactory* NoThrow() {
  // When the allocation fails, the constructor does not run and the result is null. An exception
  // from the constructor itself still comes out.
  return new (std::nothrow) T();
}
template <class T>
IXsdFactory* Throwing() {
  // Failure arrives as std::bad_alloc, which Initialize either swallows or rethrows depending on
  // the row's kind.
  return new T();
}
// The manifest constructors copy their name and may throw although the allocation itself does not.
IXsdFactory* JobsManifest() { return new (std::nothrow) CVedraManifestXmlDocumentFactory(R::VedraJobsIfc.TypeName()); }
IXsdFactory* DovecastManifest() {
  return new (std::nothrow) CVedraManifestXmlDocumentFactory(R::VedraDovecastManifest.TypeName());
}
IXsdFactory* AddressBookManifest() {
  return new (std::nothrow) CVedraManifestXmlDocumentFactory(R::VedraAddressBookManifest.TypeName());
}

// Builds a row from a class name: #Class becomes the text for traces, and make is the template
// that creates it. The manifests need a constructor argument, so their rows are written out by
// hand.
#define ZU_STEP(Class, kind, make) {#Class, OOM::kind, make<Class>}

const CFaxXmlDocumentFactoryAggregator::Step kSteps[] = {
    ZU_STEP(CDiscoveryTreeXmlDocumentFactory, NullFactory, NoThrow),
    {"CVedraManifestXmlDocumentFactory", OOM::NullFactory, JobsManifest},
    {"CVedraManifestXmlDocumentFactory", OOM::NullFactory, DovecastManifest},
    ZU_STEP(CFaxConfigCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxTestCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxUploadCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxUploadDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxBlockListCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxBlockListDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxConfigDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxTestDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxActivityLogCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxActivityLogDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxPhoneBookCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CFaxPhoneBookDynXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CCallerIdListXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CInternalPrintCapXmlDocumentFactory, Propagated, Throwing),
    ZU_STEP(CProductConfigDynXmlDocumentFactory, Propagated, Throwing),
    ZU_STEP(CInternalPrintDynXmlDocumentFactory, Propagated, Throwing),
    ZU_STEP(CConsumableConfigCapXmlDocumentFactory, NullFactory, NoThrow),
    ZU_STEP(CDovecastXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CProductStatusDynXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CFaxUploadJobsXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CFWJobXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CFWJobsXmlDocumentFactory, Skipped, Throwing),
    {"CVedraManifestXmlDocumentFactory", OOM::NullFactory, AddressBookManifest},
    ZU_STEP(CVedraAddressBooksXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookEntriesDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookGroupsDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookContactsXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBooksCapXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookContactCapXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookEntriesCapXmlDocumentFactory, Skipped, Throwing),
    ZU_STEP(CVedraAddressBookGroupCapXmlDocumentFactory, Skipped, Throwing),
};
// A row added or removed must go with a change of kStepCount, which bounds the loop in Initialize.
// The check covers the number of rows only, not their order.
static_assert(sizeof kSteps / sizeof kSteps[0] == CFaxXmlDocumentFactoryAggregator::kStepCount);

#undef ZU_STEP

// Step numbers (from 0) of the manifests whose constructor failure is traced.
constexpr size_t kDovecastManifestStep = 2;
// Counted from 0 in kSteps. A row inserted above the address book manifest moves it to 26, and
// this constant must follow.
constexpr size_t kAddressBookManifestStep = 25;

// Joins text, class name and code, so E_OUTOFMEMORY ends the line with ", HR = 0x8007000E". The
// code takes 10 characters and a terminator, which fit the 16 of the buffer.
std::u16string Line(const char* text, const char* className, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return zu::ToUtf16(std::string(text) + className + ", HR = " + code);
}

}  // namespace

const CFaxXmlDocumentFactoryAggregator::Step* CFaxXmlDocumentFactoryAggregator::Steps() { return kSteps; }

// The step is not checked; it must be below kStepCount.
IXsdFactory* CFaxXmlDocumentFactoryAggregator::CreateFactory(size_t step) { return kSteps[step].create(); }

void CFaxXmlDocumentFactoryAggregator::TraceError(const std::u16string& line) {
  // The line goes in as an argument, never as the format, so a percent sign in it is printed as it
  // is.
  ZU_LOG_MODULE(ZuLogging::kLogError, u"%s", line.c_str());
}

// Returns E_FAIL if at least one registration failed, whatever its code, and S_OK otherwise.
// Skipped steps do not count as failures, so S_OK does not mean that every factory is present.
HRESULT CFaxXmlDocumentFactoryAggregator::Initialize() {
  bool failed = false;
  for (size_t step = 0; step < kStepCount; ++step) {
    const Step& s = kSteps[step];
    IXsdFactory* factory = nullptr;
    try {
      factory = CreateFactory(step);
    } catch (const std::bad_alloc& e) {
      // The step is dropped before registration and the loop goes on with the next row.
      if (s.outOfMemory == OutOfMemory::Skipped) {
        TraceError(Line("CFaxXmlDocumentFactoryAggregator::Initialize -- failed to allocate ", s.className,
                        E_OUTOFMEMORY));
        continue;
      }
      // The three manifests share one class name, so the step number tells them apart.
      if (step == kDovecastManifestStep || step == kAddressBookManifestStep) {
        const char* which = step == kDovecastManifestStep ? "DovecastManifest" : "AddressBookManifest";
        TraceError(zu::ToUtf16(std::string("CFaxXmlDocumentFactoryAggregator::Initializ -- failed to "
                                                   "allocateCVedraManifestXmlDocumentFactory(") +
                                       which + "), " + e.what()));
      }
      // Reached by NullFactory rows whose constructor threw and by Propagated rows. The remaining
      // steps are not run, while earlier registrations are not undone here.
      throw;
    }
    // For a NullFactory row the pointer may be null here; the result of the registration then
    // decides whether the step counts as failed.
    const HRESULT hr = RegisterXsdFactory(factory);
    if (FAILED(hr)) {
      TraceError(Line("CFaxXmlDocumentFactoryAggregator::Initialize -- failed to register ", s.className, hr));
      failed = true;
    }
  }
  return failed ? E_FAIL : S_OK;
}

}  // namespace ZuDeviceModel
