#pragma once
// A device that serves one dynamic resource's text through the document cache of the adaptor's tests.
#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/testing/AdaptorTestUtil.h"

namespace ZuDeviceModel::testing {

struct CResourceDevice {
  CResourceDevice(const VedraResourceDescriptor& resource, const std::string& text) {
    stack.files->texts[resource.Uri()] = text;
    stack.documents->RegisterResource(resource.TypeName(), resource.Uri(), kDynamicResource, u"");
  }
  CacheStack stack;
};

}  // namespace ZuDeviceModel::testing
