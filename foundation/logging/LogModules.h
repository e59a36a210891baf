#pragma once
// The log modules of the system, one per library. Each accessor builds its module on first use, so a module
// works from any static constructor; after the module's destruction at process exit it answers null (and a
// trace object given null traces nothing).
//
//   folder                                                   module
//   foundation/utils, foundation/logging                     Utils
//   foundation/businesslogic, foundation/uiseparation        BusinessLogicLib
//   printpath/plugin, module, oemui, DovecastStatus          CorvoAioUniFaxDLLLogObj
//   printpath/faxmanager, printpath/settings                 FaxManagerLib
//   printpath/statuslib                                      FaxStatusLibLog
//   printpath/imagepipeline                                  FaxImageUtils
//   deviceio/iocommon                                        IOCommon
//   deviceio connection factory                              IOAbstraction
//   deviceio/httpclient, iostub, iousb, ionetworkproxy       HTTPClientLib, IOStub, IOUSB, IONetworkProxyCom
//   devicemanager                                            DeviceManagerLib, DiscoveryLibProxy
//   datamodel                                                VedraCommon
//   faxmapping                                               VEDRA_Fax
//   faxservice                                               ServiceModelLib, FaxService, FaxSoapLib
//   senddialog                                               DovecastBusinessLogicLib, QueuePickerDlgLib
#include "foundation/logging/LogModule.h"

namespace ZuLogging::Modules {

CLogModule* CorvoAioUniFaxDLLLogObj();
CLogModule* Utils();
CLogModule* BusinessLogicLib();
CLogModule* DeviceManagerLib();
CLogModule* DiscoveryLibProxy();
CLogModule* IONetworkProxyCom();
CLogModule* FaxManagerLib();
CLogModule* DovecastBusinessLogicLib();
CLogModule* FaxStatusLibLog();
CLogModule* FaxImageUtils();
CLogModule* QueuePickerDlgLib();
CLogModule* IOCommon();
CLogModule* IOAbstraction();
CLogModule* HTTPClientLib();
CLogModule* VedraCommon();
CLogModule* IOStub();
CLogModule* IOUSB();
CLogModule* FaxSoapLib();
CLogModule* ServiceModelLib();
CLogModule* FaxService();
CLogModule* VEDRA_Fax();

}  // namespace ZuLogging::Modules
