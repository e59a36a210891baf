#pragma once
// The aggregator of the fax service: registers the factories of every document the service reads or builds.
#include <cstddef>
#include <string>

#include "datamodel/documents/XmlDocumentFactory.h"

namespace ZuDeviceModel {

class CFaxXmlDocumentFactoryAggregator : public CXmlDocumentFactoryAggregator {
 public:
  // What an exhausted allocation does in one step of Initialize.
  enum class OutOfMemory {
    NullFactory,  // a null factory, whose registration then fails
    Skipped,      // traced, the step is left out without counting as a failure
    Propagated,   // reaches the caller of Initialize
  };
  struct Step {
    const char* className;
    OutOfMemory outOfMemory;
    IXsdFactory* (*create)();
  };
  static constexpr size_t kStepCount = 34;
  static const Step* Steps();

  // S_OK when every registration succeeded, E_FAIL when one failed (all steps run).
  HRESULT Initialize() override;
  const char* GetTypeName() const override { return "CFaxXmlDocumentFactoryAggregator"; }

 protected:
  // Test seams: the factory of one step, and the error lines.
  virtual IXsdFactory* CreateFactory(size_t step);
  virtual void TraceError(const std::u16string& line);
};

}  // namespace ZuDeviceModel
