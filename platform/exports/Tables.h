#pragma once
// The pseudo-modules' export tables. They take the functions of every family of the layer, so they sit above
// all of them; they hand themselves to the loader (platform/module) when the library starts.
#include "platform/module/ExportTable.h"

namespace zu::module {

// The tables, one file each (<Name>Exports.cpp). Built on first use, so that a lookup from another static
// initialiser (a wrapper that resolves its functions at start-up) never meets an empty table.
const ExportTable& Advapi32Exports();
const ExportTable& CfgMgr32Exports();
const ExportTable& Crypt32Exports();
const ExportTable& Gdi32Exports();
const ExportTable& GdiPlusExports();
const ExportTable& IphlpapiExports();
const ExportTable& Kernel32Exports();
const ExportTable& Mapi32Exports();
const ExportTable& MsiExports();
const ExportTable& Netapi32Exports();
const ExportTable& NtdllExports();
const ExportTable& Ole32Exports();
const ExportTable& OleAut32Exports();
const ExportTable& PsapiExports();
const ExportTable& Rpcrt4Exports();
const ExportTable& Secur32Exports();
const ExportTable& SetupApiExports();
const ExportTable& Shell32Exports();
const ExportTable& ShlwapiExports();
const ExportTable& SpoolssExports();
const ExportTable& User32Exports();
const ExportTable& VersionExports();
const ExportTable& Wab32Exports();
const ExportTable& WininetExports();
const ExportTable& WinspoolExports();
const ExportTable& Ws2_32Exports();

}  // namespace zu::module
