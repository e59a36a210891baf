#pragma once
// A fax job on the queue "Fax" as the user-interface plug-in sends it, for the tests of the plug-in and its host.
#include <string>
#include <vector>

#include "printpath/settings/DovecastSettingsInfo.h"

namespace zu::unidrv::testing {

// Recipients numbered 5550101, 5550102 …, queued; the device on loopback.
inline ZuDovecastBusinessLogicLib::CDovecastSettingsInfo MakeJob(DWORD jobId, int recipients) {
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo job;
  job.m_wsPrinterName = u"Fax";
  job.m_wsDocumentName = u"letter.doc";
  job.m_wsDeviceId = u"127.0.0.7:NW";
  job.m_dwJobId = jobId;
  job.m_dwCreationTick = 99;
  for (int i = 0; i < recipients; ++i) {
    ZuDovecastBusinessLogicLib::RecipientState r;
    r.m_nIndex = i;
    r.m_nStatus = ZuDovecastBusinessLogicLib::kStatusQueued;
    r.m_wsFaxNumber = u"555010" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    job.m_vRecipients.push_back(r);
  }
  return job;
}

// The job's settings text as UTF-16LE bytes, with or without its zero.
inline std::vector<BYTE> SettingsBytes(const ZuDovecastBusinessLogicLib::CDovecastSettingsInfo& job,
                                       bool terminator) {
  std::u16string text;
  job.Serialize(text);
  if (terminator) text.push_back(0);
  std::vector<BYTE> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  return bytes;
}

}  // namespace zu::unidrv::testing
