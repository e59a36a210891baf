#include "platform/module/PseudoModule.h"

#include "platform/exports/Tables.h"

namespace zu::module {
namespace {

// Constant-initialised, so that a lookup from another static initialiser finds it whole. "winusb.dll" is left
// out on purpose: a machine without WinUSB must still run, and a stand-in may provide it.
constexpr PseudoModule kModules[] = {
    {u"advapi32.dll", &Advapi32Exports}, {u"cfgmgr32.dll", &CfgMgr32Exports},   {u"crypt32.dll", &Crypt32Exports},
    {u"gdi32.dll", &Gdi32Exports},       {u"gdiplus.dll", &GdiPlusExports},     {u"iphlpapi.dll", &IphlpapiExports},
    {u"kernel32.dll", &Kernel32Exports}, {u"kernelbase.dll", &Kernel32Exports}, {u"mapi32.dll", &Mapi32Exports},
    {u"msi.dll", &MsiExports},           {u"netapi32.dll", &Netapi32Exports},   {u"ntdll.dll", &NtdllExports},
    {u"ole32.dll", &Ole32Exports},       {u"oleaut32.dll", &OleAut32Exports},   {u"psapi.dll", &PsapiExports},
    {u"rpcrt4.dll", &Rpcrt4Exports},     {u"secur32.dll", &Secur32Exports},     {u"setupapi.dll", &SetupApiExports},
    {u"shell32.dll", &Shell32Exports},
    {u"shlwapi.dll", &ShlwapiExports},   {u"spoolss.dll", &SpoolssExports},     {u"user32.dll", &User32Exports},
    {u"version.dll", &VersionExports},   {u"wininet.dll", &WininetExports},     {u"winspool.drv", &WinspoolExports},
    {u"ws2_32.dll", &Ws2_32Exports},     {u"wab32.dll", &Wab32Exports},
};

// The loader sits below the tables and does not link them: they hand themselves over as the library starts, at a
// priority above every plain initialiser, so that one that resolves a function at start-up finds them whole.
[[gnu::constructor(101)]] void HandOverTheTables() { SetPseudoModules(kModules); }

}  // namespace

}  // namespace zu::module
