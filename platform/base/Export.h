#pragma once
// Marks the layer's own interface (not a Windows function) that code outside platform/ may call: the platform
// library exports the Windows functions of its export tables and what carries this mark, and hides the rest.
#define ZU_API __attribute__((visibility("default")))
// Marks the declaration of a Windows function of the export tables (the version script exports it by name).
#define ZU_WINAPI __attribute__((visibility("default")))
// Marks an entry of a module (a Windows DLL's export): extern "C", listed in the module's EXPORTS.
#define ZU_ENTRY extern "C" __attribute__((visibility("default")))
