/*
 * Plain accessors over the ticket fields that the fax jobs share: setters store the caller's
 * value, getters copy out what is held, and every one answers S_OK. The two text getters go a step
 * further and turn a number of the held job status into its token.
 */
#include "faxservice/service/FaxJobTicket.h"

#include "faxmapping/faxenums/FaxTxErrorStatusEnumHelper.h"
#include "faxmapping/faxenums/FaxTxPageStateEnumHelper.h"

namespace ZuDeviceModel {

HRESULT CFaxJobTicket::get_FaxTxPhoneNumber(std::u16string& ws) {
  ws = m_wsFaxNumber;
  return S_OK;
}

HRESULT CFaxJobTicket::set_FaxTxPhoneNumber(const std::u16string& ws) {
  m_wsFaxNumber = ws;
  return S_OK;
}

HRESULT CFaxJobTicket::get_NumPages(DWORD& n) {
  n = m_nNumPages;
  return S_OK;
}

HRESULT CFaxJobTicket::set_NumPages(DWORD n) {
  m_nNumPages = n;
  return S_OK;
}

HRESULT CFaxJobTicket::set_FaxResolution(DWORD n) {
  m_nResolution = n;
  return S_OK;
}

HRESULT CFaxJobTicket::get_DovecastJobStatus(DovecastJobStatus& status) {
  status = m_JobStatus;
  return S_OK;
}

HRESULT CFaxJobTicket::get_FaxJobState(DWORD& n) {
  n = m_dwJobState;
  return S_OK;
}

// S_OK comes back whatever the helper finds, so a caller recognises a value without a token by the
// text, not by the HRESULT.
HRESULT CFaxJobTicket::get_FaxTxPageState(std::u16string& ws) {
  ZuFaxEnums::CFaxTxPageStateEnumHelper helper;
  helper.SetValue(m_JobStatus.m_nPageState);
  helper.GetToken(ws);
  return S_OK;
}

HRESULT CFaxJobTicket::get_FaxTxErrorStatus(std::u16string& ws) {
  ZuFaxEnums::CFaxTxErrorStatusEnumHelper helper;
  helper.SetValue(m_JobStatus.m_nErrorStatus);
  helper.GetToken(ws);
  return S_OK;
}

}  // namespace ZuDeviceModel
