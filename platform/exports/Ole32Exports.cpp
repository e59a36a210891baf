// What "Ole32.dll" answers to GetProcAddress.
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guid.h"
#include "platform/com/ProgId.h"
#include "platform/com/PropVariant.h"
#include "platform/com/Security.h"
#include "platform/com/Stream.h"
#include "platform/com/TaskMem.h"
#include "platform/exports/Tables.h"

namespace zu::module {

// Gathers functions from eight COM headers under the one name "ole32.dll" in kModules; a new entry
// must be declared by one of them or bring its own include.
const ExportTable& Ole32Exports() {
  // Several entries belong together under COM's rules: a string from StringFromCLSID is freed with
  // CoTaskMemFree, and CoInitializeEx is balanced by CoUninitialize. Dropping one would strand
  // callers that look up its partner by name.
  static const Export entries[] = {
      // Apartments, classes, GUIDs, security, streams and task memory.
      ZU_EXPORT(CLSIDFromProgID),
      ZU_EXPORT(CLSIDFromString),
      ZU_EXPORT(CoCreateGuid),
      ZU_EXPORT(CoCreateInstance),
      ZU_EXPORT(CoFreeUnusedLibraries),
      ZU_EXPORT(CoFreeUnusedLibrariesEx),
      ZU_EXPORT(CoGetClassObject),
      ZU_EXPORT(CoInitialize),
      ZU_EXPORT(CoInitializeEx),
      ZU_EXPORT(CoInitializeSecurity),
      ZU_EXPORT(CoSetProxyBlanket),
      ZU_EXPORT(CoTaskMemAlloc),
      ZU_EXPORT(CoTaskMemFree),
      ZU_EXPORT(CoTaskMemRealloc),
      ZU_EXPORT(CoUninitialize),
      ZU_EXPORT(CreateStreamOnHGlobal),
      ZU_EXPORT(GetHGlobalFromStream),
      ZU_EXPORT(IIDFromString),
      ZU_EXPORT(OleInitialize),
      ZU_EXPORT(OleRun),
      ZU_EXPORT(OleUninitialize),
      ZU_EXPORT(StringFromCLSID),
      ZU_EXPORT(StringFromGUID2),
      ZU_EXPORT(StringFromIID),
      // Property variants.
      ZU_EXPORT(FreePropVariantArray),
      ZU_EXPORT(PropVariantClear),
      ZU_EXPORT(PropVariantInit),
  };
  // Keeps a pointer to entries and their number, 27 at present, without copying them.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
