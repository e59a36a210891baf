// What "Shell32.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/file/ShellFolders.h"
#include "platform/module/CommandLine.h"
#include "platform/shell/ShellExecute.h"

namespace zu::module {

const ExportTable& Shell32Exports() {
  static const Export entries[] = {
      // Folders.
      ZU_EXPORT(SHGetFolderPathW),
      ZU_EXPORT(SHGetKnownFolderPath),
      ZU_EXPORT(SHGetSpecialFolderPathW),
      // Starting by verb, icons.
      ZU_EXPORT(ExtractIconW),
      ZU_EXPORT(ShellExecuteExW),
      ZU_EXPORT(ShellExecuteW),
      // Command lines.
      ZU_EXPORT(CommandLineToArgvW),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
