/*
 * Writes the wizard's settings into a configuration document in one pass, inside the callback that
 * BuildHelperPayload runs on the root. Enumerated settings are turned into schema tokens by
 * TokenOf, and for most of them a 0 means not set and leaves the element out. Sections are fetched
 * through TakeOrAppend at each use, so later settings join a section opened earlier and no section
 * appears unless something is put in it.
 */
#include "faxmapping/helpers/FaxSetupWizardSettingsDataAdaptorHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/faxenums/FaxDefaultTraySupportEnumHelper.h"
#include "faxmapping/faxenums/FaxSystemAutoPrintHelper.h"
#include "faxmapping/faxenums/ReceiveAnswerModeEnumHelper.h"
#include "faxmapping/faxenums/ReceiveDistinctiveRingEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Loads the number into a fresh helper and asks it for the matching token. The string starts empty
// and is returned as GetToken leaves it, so callers for which 0 means not set test for that first.
template <class EnumHelper>
std::u16string TokenOf(DWORD nValue) {
  EnumHelper helper;
  helper.SetValue(nValue);
  std::u16string wsToken;
  helper.GetToken(wsToken);
  return wsToken;
}

}  // namespace

CFaxSetupWizardSettingsDataAdaptorHelper::CFaxSetupWizardSettingsDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardSettingsDataAdaptorHelper::CFaxSetupWizardSettingsDataAdaptorHelper");
}

CFaxSetupWizardSettingsDataAdaptorHelper::~CFaxSetupWizardSettingsDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardSettingsDataAdaptorHelper::~CFaxSetupWizardSettingsDataAdaptorHelper");
}

HRESULT CFaxSetupWizardSettingsDataAdaptorHelper::GetFaxSetupWizardSettingsPayload(
    IXmlDocumentFactory* pFactory, const FaxSetupWizardSettings& settings, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSetupWizardSettingsDataAdaptorHelper::GetFaxSetupWizardSettingsPayload");
  static const PayloadReport report =
      MakePayloadReport(u"CFaxSetupWizardSettingsDataAdaptorHelper::GetFaxSetupWizardSettingsPayload");
  // The order of the appends is the order of the elements on the wire.
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraFaxConfigDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::FaxConfigDyn,
      [&](ZuFaxXml::faxcfgdyn::CFaxConfigDyn& root) {
        // Name and number are written unconditionally; an empty string goes out as an element with
        // empty text.
        TakeOrAppend(root.SystemSettings).CompanyName.append().SetTextValue(settings.CompanyName);
        TakeOrAppend(root.SystemSettings).PhoneNumber.append().SetTextValue(settings.PhoneNumber);
        // Sent only when true. A false flag is left out rather than sent as false, so this
        // document never carries a false value for it.
        if (settings.SystemSetupComplete) TakeOrAppend(root.SystemSettings).SystemSetupComplete.append().SetBoolValue(true);
        // Two conditions: the device must support the setting and the caller must have chosen a
        // value. A value without support is dropped silently.
        if (settings.AdditionalPhoneLineSupported && settings.AdditionalPhoneLine != 0)
          TakeOrAppend(root.SystemSettings)
              .AdditionalPhoneLine.append()
              .SetTextValue(TokenOf<ZuFaxEnums::CEnableDisableEnumHelper>(settings.AdditionalPhoneLine));
        if (settings.ReceiveDistinctiveRing != 0)
          TakeOrAppend(root.ReceiveSettings)
              .ReceiveDistinctiveRing.append()
              .SetTextValue(TokenOf<ZuFaxEnums::CReceiveDistinctiveRingEnumHelper>(settings.ReceiveDistinctiveRing));
        // A plain count with no value for not set, so a 0 is sent as 0.
        TakeOrAppend(root.ReceiveSettings).FaxRingsToAnswer.append().SetIntValue(settings.FaxRingsToAnswer);
        if (settings.DefaultTray != 0)
          TakeOrAppend(root.ReceiveSettings)
              .DefaultTray.append()
              .SetTextValue(TokenOf<ZuFaxEnums::CFaxDefaultTraySupportEnumHelper>(settings.DefaultTray));
        // Written without a test for 0, unlike DefaultTray above, so the caller has to supply a
        // mode each time.
        TakeOrAppend(root.ReceiveSettings)
            .ReceiveAnswerMode.append()
            .SetTextValue(TokenOf<ZuFaxEnums::CReceiveAnswerModeEnumHelper>(settings.ReceiveAnswerMode));
        // With 1 and the prefix 9 the document carries the enabled token and 9. With another
        // nonzero value the prefix goes out as empty text, even if the record still holds 9. With
        // 0 neither element is written and no send section is created.
        if (settings.SendNumberPrefixUsed != 0) {
          auto send = TakeOrAppend(root.SendSettings);
          send.SendNumberPrefixUsed.append().SetTextValue(
              TokenOf<ZuFaxEnums::CEnableDisableEnumHelper>(settings.SendNumberPrefixUsed));
          send.FaxNumberPrefix.append().SetTextValue(settings.SendNumberPrefixUsed == 1 ? settings.FaxNumberPrefix
                                                                                       : std::u16string());
        }
        // Comes last but goes into the system section opened by CompanyName, so it follows that
        // section's other elements and does not start a second section.
        if (settings.SystemAutoPrintConfirmation != 0)
          TakeOrAppend(root.SystemSettings)
              .SystemAutoPrintConfirmation.append()
              .SetTextValue(TokenOf<ZuFaxEnums::CFaxSystemAutoPrintHelper>(settings.SystemAutoPrintConfirmation));
      }));
}

}  // namespace ZuDeviceModel
