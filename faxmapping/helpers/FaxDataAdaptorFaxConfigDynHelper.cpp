#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/faxenums/FaxDefaultTraySupportEnumHelper.h"
#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "faxmapping/faxenums/FaxSystemAutoPrintHelper.h"
#include "faxmapping/faxenums/ReceiveAnswerModeEnumHelper.h"
#include "faxmapping/faxenums/ReceiveDistinctiveRingEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

ZuFaxXml::faxcfgdyn::CFaxConfigDyn AccessRoot(const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxConfigDyn");
  return RequireElement(document.FaxConfigDyn, "ZuFaxXml::faxcfgdyn::CFaxConfigDyn");
}

// One text of SystemSettings into the caller's string.
template <class Member>
HRESULT ReadSystemText(IXmlDocumentCache* pCache, const char16_t* pszOperation, Member ZuFaxXml::faxcfgdyn::CSystemSettings::*member,
                       std::u16string* pwsOut) {
  const HelperReport report =
      ReaderReport(std::u16string(u"CFaxDataAdaptorFaxConfigDynHelper::") + pszOperation, u"FaxCaps");
  return ReadHelperDocument(pCache, Resources::VedraFaxConfigDyn.TypeName(), report,
                            [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                              auto settings = CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSystemSettings(document);
                              if ((settings.*member).exists()) {
                                if (pwsOut) *pwsOut = (settings.*member).first().GetValue();
                                hr = S_OK;
                              }
                            });
}

template <class Fill>
HRESULT ReadConfig(IXmlDocumentCache* pCache, const char16_t* pszOperation, const char16_t* pszWord, Fill&& fill) {
  const HelperReport report =
      ReaderReport(std::u16string(u"CFaxDataAdaptorFaxConfigDynHelper::") + pszOperation, pszWord);
  return ReadHelperDocument(pCache, Resources::VedraFaxConfigDyn.TypeName(), report, std::forward<Fill>(fill));
}

using Dyn = CFaxDataAdaptorFaxConfigDynHelper;

void CopyTime(const ZuFaxXml::dd::CTimeStamp& stamp, SYSTEMTIME& time) {
  const altova::DateTime t = stamp.GetDateTimeValue();
  time.wYear = static_cast<WORD>(t.Year());
  time.wMonth = static_cast<WORD>(t.Month());
  time.wDay = static_cast<WORD>(t.Day());
  time.wHour = static_cast<WORD>(t.Hour());
  time.wMinute = static_cast<WORD>(t.Minute());
  time.wSecond = static_cast<WORD>(t.Second());
}

}  // namespace

CFaxDataAdaptorFaxConfigDynHelper::CFaxDataAdaptorFaxConfigDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::CFaxDataAdaptorFaxConfigDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxConfigDynHelper::~CFaxDataAdaptorFaxConfigDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::~CFaxDataAdaptorFaxConfigDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxcfgdyn::CReceiveSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynReceiveSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).ReceiveSettings, "ZuFaxXml::faxcfgdyn::CReceiveSettings");
}

ZuFaxXml::faxcfgdyn::CSendSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSendSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).SendSettings, "ZuFaxXml::faxcfgdyn::CSendSettings");
}

ZuFaxXml::faxcfgdyn::CSystemSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSystemSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).SystemSettings, "ZuFaxXml::faxcfgdyn::CSystemSettings");
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName(std::u16string* pwsCompanyName) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName");
  return zuLog.SetResult(ReadSystemText(m_pIXmlDocumentCache, u"GetCompanyName",
                                        &ZuFaxXml::faxcfgdyn::CSystemSettings::CompanyName, pwsCompanyName));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetPhoneNumber(std::u16string* pwsPhoneNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetPhoneNumber");
  return zuLog.SetResult(ReadSystemText(m_pIXmlDocumentCache, u"GetPhoneNumber",
                                        &ZuFaxXml::faxcfgdyn::CSystemSettings::PhoneNumber, pwsPhoneNumber));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetFaxPrefix(std::u16string* pwsPrefix) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetFaxPrefix");
  if (!pwsPrefix) return zuLog.SetResult(E_POINTER);
  pwsPrefix->clear();
  return zuLog.SetResult(ReadConfig(m_pIXmlDocumentCache, u"GetFaxPrefix", u"FaxCaps",
                                    [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                                      auto send = AccessFaxConfigDynSendSettings(document);
                                      if (send.FaxNumberPrefix.exists()) *pwsPrefix = send.FaxNumberPrefix.first().GetValue();
                                      hr = S_OK;
                                    }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxState(DWORD* pnState) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxState");
  if (!pnState) return zuLog.SetResult(E_POINTER);
  *pnState = 0;
  return zuLog.SetResult(ReadConfig(
      m_pIXmlDocumentCache, u"GetJunkFaxState", u"FaxCaps", [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto receive = AccessFaxConfigDynReceiveSettings(document);
        if (!receive.ReceiveBlockJunkFaxes.exists()) return;
        *pnState = LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(receive.ReceiveBlockJunkFaxes.first().GetValue());
        hr = S_OK;
      }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::IsFaxNumberPrefixEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::IsFaxNumberPrefixEnabled");
  if (!pbEnabled) return zuLog.SetResult(E_POINTER);
  return zuLog.SetResult(ReadConfig(m_pIXmlDocumentCache, u"IsFaxNumberPrefixEnabled", u"SystemSettings",
                                    [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                                      auto send = AccessFaxConfigDynSendSettings(document);
                                      if (!send.SendNumberPrefixUsed.exists()) return;
                                      *pbEnabled = send.SendNumberPrefixUsed.first().GetValue() == u"enabled";
                                      hr = S_OK;
                                    }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::IsFaxFromComputerEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::IsFaxFromComputerEnabled");
  if (!pbEnabled) return zuLog.SetResult(E_POINTER);
  return zuLog.SetResult(ReadConfig(m_pIXmlDocumentCache, u"IsFaxFromComputerEnabled", u"SystemSettings",
                                    [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                                      auto system = AccessFaxConfigDynSystemSettings(document);
                                      if (!system.eFCLState.exists()) return;
                                      *pbEnabled = system.eFCLState.first().GetValue() == u"enabled";
                                      hr = S_OK;
                                    }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetFaxSetupWizardInfoFromDevice");
  if (!pData) return zuLog.SetResult(E_POINTER);
  FaxSetupWizardData& data = *pData;
  return zuLog.SetResult(ReadConfig(
      m_pIXmlDocumentCache, u"GetFaxSetupWizardInfoFromDevice", u"SystemSettings",
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        {
          auto system = AccessFaxConfigDynSystemSettings(document);
          if (system.CompanyName.exists()) {
            data.CompanyName = system.CompanyName.first().GetValue();
            hr = S_OK;
          }
          if (system.PhoneNumber.exists()) {
            data.PhoneNumber = system.PhoneNumber.first().GetValue();
            hr = S_OK;
          }
        }
        {
          auto receive = AccessFaxConfigDynReceiveSettings(document);
          if (receive.ReceiveAnswerMode.exists()) {
            data.ReceiveAnswerMode =
                LookupEnumValue<ZuFaxEnums::CReceiveAnswerModeEnumHelper>(receive.ReceiveAnswerMode.first().GetValue());
            hr = S_OK;
          }
          if (receive.FaxRingsToAnswer.exists()) {
            data.FaxRingsToAnswer = receive.FaxRingsToAnswer.first().GetInt32Value();
            hr = S_OK;
          }
          if (receive.ReceiveDistinctiveRing.exists()) {
            data.ReceiveDistinctiveRing = LookupEnumValue<ZuFaxEnums::CReceiveDistinctiveRingEnumHelper>(
                receive.ReceiveDistinctiveRing.first().GetValue());
            hr = S_OK;
          }
          if (receive.DetectDialTone.exists()) {
            data.DetectDialTone =
                LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(receive.DetectDialTone.first().GetValue());
            hr = S_OK;
          }
          data.DefaultTray = 0;
          if (receive.DefaultTray.exists()) {
            data.DefaultTray =
                LookupEnumValue<ZuFaxEnums::CFaxDefaultTraySupportEnumHelper>(receive.DefaultTray.first().GetValue());
            hr = S_OK;
          }
        }
        {
          auto send = AccessFaxConfigDynSendSettings(document);
          if (send.SendNumberPrefixUsed.exists()) {
            data.SendNumberPrefixUsed =
                LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(send.SendNumberPrefixUsed.first().GetValue());
            hr = S_OK;
          }
          if (send.FaxNumberPrefix.exists()) {
            data.FaxNumberPrefix = send.FaxNumberPrefix.first().GetValue();
            hr = S_OK;
          }
        }
        auto system = AccessFaxConfigDynSystemSettings(document);
        if (system.SystemAutoPrintConfirmation.exists()) {
          data.SystemAutoPrintConfirmation = LookupEnumValue<ZuFaxEnums::CFaxSystemAutoPrintHelper>(
              system.SystemAutoPrintConfirmation.first().GetValue());
          // An unknown auto-print token reads as "never".
          if (data.SystemAutoPrintConfirmation == 0) data.SystemAutoPrintConfirmation = 2;
          hr = S_OK;
        }
        if (system.AdditionalPhoneLine.exists()) {
          data.AdditionalPhoneLine =
              LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(system.AdditionalPhoneLine.first().GetValue());
          hr = S_OK;
        }
      }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetFaxForwardingInfoFromDevice(FaxForwardingData* pData) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetFaxForwardingInfoFromDevice");
  if (!pData) return zuLog.SetResult(E_POINTER);
  FaxForwardingData& data = *pData;
  return zuLog.SetResult(ReadConfig(
      m_pIXmlDocumentCache, u"GetFaxForwardingInfoFromDevice", u"SystemSettings",
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto receive = AccessFaxConfigDynReceiveSettings(document);
        if (receive.FaxForwardingNumber.exists()) {
          data.FaxForwardingNumber = receive.FaxForwardingNumber.first().GetValue();
          hr = S_OK;
        }
        if (receive.ReceiveForward.exists()) {
          data.ReceiveForward =
              LookupEnumValue<ZuFaxEnums::CFaxReceiveForwardEnumHelper>(receive.ReceiveForward.first().GetValue());
          hr = S_OK;
        }
        if (!receive.ForwardScheduleSettings.exists()) return;
        auto schedule = receive.ForwardScheduleSettings.first();
        if (schedule.ForwardStartTime.exists()) {
          auto start = schedule.ForwardStartTime.first();
          if (start.TimeStamp.exists()) CopyTime(start.TimeStamp.first(), data.ForwardStartTime);
        }
        if (schedule.ForwardStopTime.exists()) {
          auto stop = schedule.ForwardStopTime.first();
          if (stop.TimeStamp.exists()) CopyTime(stop.TimeStamp.first(), data.ForwardStopTime);
        }
      }));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxStatePayload(IXmlDocumentFactory* pFactory, DWORD nState,
                                                                  IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxStatePayload");
  static const PayloadReport report = MakePayloadReport(u"CFaxDataAdaptorFaxConfigDynHelper::GetJunkFaxStatePayload");
  return zuLog.SetResult(BuildHelperPayload(pFactory, Resources::VedraFaxConfigDyn.TypeName(), report, ppDocument,
                                            &ZuFaxXml::CZuFaxXml::FaxConfigDyn, [&](ZuFaxXml::faxcfgdyn::CFaxConfigDyn& root) {
                                              auto receive = TakeOrAppend(root.ReceiveSettings);
                                              ZuFaxEnums::CEnableDisableEnumHelper states;
                                              states.SetValue(nState);
                                              std::u16string wsToken;
                                              states.GetToken(wsToken);
                                              receive.ReceiveBlockJunkFaxes.append().SetTextValue(wsToken);
                                            }));
}

}  // namespace ZuDeviceModel
