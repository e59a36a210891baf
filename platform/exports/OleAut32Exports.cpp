// What "OleAut32.dll" answers to GetProcAddress.
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/exports/Tables.h"

namespace zu::module {

// Answers for "oleaut32.dll" in kModules, with strings, variants and arrays in a single table.
const ExportTable& OleAut32Exports() {
  // Entries are packed several to a line and read across, not down. Creating and freeing calls
  // must stay together, such as SysAllocString with SysFreeString and SafeArrayAccessData with
  // SafeArrayUnaccessData.
  static const Export entries[] = {
      // Strings and variants.
      ZU_EXPORT(SysAllocString),   ZU_EXPORT(SysAllocStringByteLen), ZU_EXPORT(SysAllocStringLen),
      ZU_EXPORT(SysFreeString),    ZU_EXPORT(SysReAllocString),      ZU_EXPORT(SysReAllocStringLen),
      ZU_EXPORT(SysStringByteLen), ZU_EXPORT(SysStringLen),          ZU_EXPORT(VariantChangeType),
      ZU_EXPORT(VariantClear),     ZU_EXPORT(VariantCopy),           ZU_EXPORT(VariantInit),
      // Byte arrays.
      ZU_EXPORT(SafeArrayAccessData), ZU_EXPORT(SafeArrayCopy), ZU_EXPORT(SafeArrayCreate),
      ZU_EXPORT(SafeArrayCreateVector), ZU_EXPORT(SafeArrayDestroy), ZU_EXPORT(SafeArrayGetDim),
      ZU_EXPORT(SafeArrayGetElemsize), ZU_EXPORT(SafeArrayGetLBound), ZU_EXPORT(SafeArrayGetUBound),
      ZU_EXPORT(SafeArrayGetVartype), ZU_EXPORT(SafeArrayUnaccessData),
  };
  // Counts array elements and not source lines: 12 in the first group and 11 in the second give
  // 23.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
