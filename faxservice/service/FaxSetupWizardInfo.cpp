/*
 * Gives the setup wizard one object for reading and writing the basic fax settings. Reading is
 * handed straight to the data adaptor. Writing copies the wizard's record into the settings type,
 * lets the adaptor build a document from it with the factory, and sends that document with
 * PutFaxConfigDyn over the HTTP client. Initialize must come first, since both directions depend
 * on the members it keeps.
 */
#include "faxservice/service/FaxSetupWizardInfo.h"

#include "faxservice/service/FaxConfigSave.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxSetupWizardInfo::~CFaxSetupWizardInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardInfo::~CFaxSetupWizardInfo");
  ReleaseWriterMembers(m_pIXmlDocumentFactory, m_pIHTTPClient, m_pFaxDataAdaptor);
}

HRESULT CFaxSetupWizardInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                                        CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardInfo::Initialize");
  return zuLog.SetResult(KeepWriterMembers(pFactory, pHTTPClient, pDataAdaptor, m_pIXmlDocumentFactory, m_pIHTTPClient,
                                           m_pFaxDataAdaptor));
}

HRESULT CFaxSetupWizardInfo::GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardInfo::GetFaxSetupWizardInfoFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxSetupWizardInfoFromDevice(pData));
}

HRESULT CFaxSetupWizardInfo::SaveFaxSetupWizardInfoToDevice(FaxSetupWizardData data, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardInfo::SaveFaxSetupWizardInfoToDevice");
  // The client and adaptor are checked before the factory, so an object that was never initialized
  // reports ZU_E_NOT_INITIALIZED, and E_FAIL means that the factory alone is absent.
  if (!m_pIHTTPClient || !m_pFaxDataAdaptor) return zuLog.SetResult(ZU_E_NOT_INITIALIZED);
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"SaveFaxSetupWizardInfoToDevice: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  // The payload builder takes its own settings type, so the record is copied field by field. A
  // field added to the wizard's record reaches the device only if it is copied here too.
  FaxSetupWizardSettings settings;
  settings.CompanyName = data.CompanyName;
  settings.PhoneNumber = data.PhoneNumber;
  settings.ReceiveDistinctiveRing = data.ReceiveDistinctiveRing;
  settings.AdditionalPhoneLine = data.AdditionalPhoneLine;
  settings.AdditionalPhoneLineSupported = data.AdditionalPhoneLineSupported;
  settings.SystemSetupComplete = data.SystemSetupComplete;
  settings.FaxRingsToAnswer = data.FaxRingsToAnswer;
  settings.ReceiveAnswerMode = data.ReceiveAnswerMode;
  settings.FaxNumberPrefix = data.FaxNumberPrefix;
  settings.SendNumberPrefixUsed = data.SendNumberPrefixUsed;
  settings.SystemAutoPrintConfirmation = data.SystemAutoPrintConfirmation;
  settings.DefaultTray = data.DefaultTray;
  ZU_LOG_MODULE(ZuLogging::kLogDebug, u"SaveFaxSetupWizardInfoToDevice : Call GetFaxSetupWizardSettingsPayload");
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetFaxSetupWizardSettingsPayload(m_pIXmlDocumentFactory, &settings, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // A builder that succeeds but yields no document ends here with E_ACCESSDENIED, so
  // PutFaxConfigDyn is never called with null.
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  return zuLog.SetResult(PutFaxConfigDyn(m_pIHTTPClient, pDocument, pProgress));
}

}  // namespace ZuDeviceModel
