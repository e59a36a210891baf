/*
 * Turns a forwarding record into a configuration document. BuildHelperPayload creates the document
 * and runs the callback, which fills the receive settings; both times of the window go through
 * WireTime. The class has no fields, so calls do not influence one another.
 */
#include "faxmapping/helpers/FaxForwardingDataAdaptorHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Whole seconds in zone 0; the day of the week and the milliseconds are not sent.
altova::DateTime WireTime(const SYSTEMTIME& t) {
  // The clock fields are copied without any shift: a start time of 18:30:45 goes out as 18:30:45
  // in zone 0, whatever zone the caller had in mind.
  return altova::DateTime::FromParts(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0, 0);
}

}  // namespace

CFaxForwardingDataAdaptorHelper::CFaxForwardingDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingDataAdaptorHelper::CFaxForwardingDataAdaptorHelper");
}

CFaxForwardingDataAdaptorHelper::~CFaxForwardingDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingDataAdaptorHelper::~CFaxForwardingDataAdaptorHelper");
}

HRESULT CFaxForwardingDataAdaptorHelper::GetFaxForwardingPayload(IXmlDocumentFactory* pFactory,
                                                                 const FaxForwardingData* pData,
                                                                 IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxForwardingDataAdaptorHelper::GetFaxForwardingPayload");
  // Has to precede the reference taken below, which the callback reads from.
  if (!pData) return zuLog.SetResult(E_INVALIDARG);
  // The lines have always had a blank after the class name.
  static const PayloadReport report = MakePayloadReport(u"CFaxForwardingDataAdaptorHelper:: GetFaxForwardingPayload");
  const FaxForwardingData& data = *pData;
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraFaxConfigDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::FaxConfigDyn,
      [&](ZuFaxXml::faxcfgdyn::CFaxConfigDyn& root) {
        auto receive = TakeOrAppend(root.ReceiveSettings);
        receive.FaxForwardingNumber.append().SetTextValue(data.FaxForwardingNumber);
        // A mode of 0 means none is given, so the element is left out altogether. The number and
        // the schedule are still written in that case.
        if (data.ReceiveForward != 0) {
          ZuFaxEnums::CFaxReceiveForwardEnumHelper modes;
          modes.SetValue(data.ReceiveForward);
          std::u16string wsToken;
          modes.GetToken(wsToken);
          receive.ReceiveForward.append().SetTextValue(wsToken);
        }
        // Both times are written on each call, whatever the mode, so the caller has to fill
        // ForwardStartTime and ForwardStopTime even when it sets no mode.
        auto schedule = receive.ForwardScheduleSettings.append();
        schedule.ForwardStartTime.append().TimeStamp.append().SetDateTimeValue(WireTime(data.ForwardStartTime));
        schedule.ForwardStopTime.append().TimeStamp.append().SetDateTimeValue(WireTime(data.ForwardStopTime));
      }));
}

}  // namespace ZuDeviceModel
