#pragma once
// Builds the FaxConfigDyn document that carries the fax setup wizard's settings to the device.
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/helpers/FaxConfigRecords.h"

namespace ZuDeviceModel {

class CFaxSetupWizardSettingsDataAdaptorHelper {
 public:
  CFaxSetupWizardSettingsDataAdaptorHelper();
  CFaxSetupWizardSettingsDataAdaptorHelper(const CFaxSetupWizardSettingsDataAdaptorHelper&) = delete;
  CFaxSetupWizardSettingsDataAdaptorHelper& operator=(const CFaxSetupWizardSettingsDataAdaptorHelper&) = delete;
  virtual ~CFaxSetupWizardSettingsDataAdaptorHelper();

  // On success the caller owns one reference to the new document.
  HRESULT GetFaxSetupWizardSettingsPayload(IXmlDocumentFactory* pFactory, const FaxSetupWizardSettings& settings,
                                           IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
