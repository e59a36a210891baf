#pragma once
// The records of the upload of received faxes: the device's limits, its settings, the settings to write, one
// received fax and one of its pages.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

struct FaxUploadCapabilities {
  DWORD MaxHostnameLength = 0;
  bool BackupPrintSupported = false;
  bool UploadConfigSupported = false;
};

// Enable/disable values: 1 "enabled", 2 "disabled", 0 unknown.
struct FaxUploadInfo {
  std::u16string Hostname;
  DWORD FeatureFaxUpload = 0;
  bool IncludeBackupPrint = false;  // the caller's choice; a read leaves it alone
  DWORD BackupPrint = 0;
};

struct FaxUploadPayload {
  DWORD FeatureFaxUpload = 0;
  std::u16string Hostname;
  DWORD BackupPrint = 0;
  bool IncludeBackupPrint = false;
};

struct FaxUploadJobInfo {
  std::u16string JobUrl;
  std::u16string JobCategory;
  std::u16string JobState;
  std::u16string JobStateUpdate;
  std::u16string Text;  // not read; stays empty
  DWORD FaxEntryID = 0;
};

struct FaxUploadPageInfo {
  std::u16string ResourceURI;
  std::u16string FaxCompressionMethod;
  std::u16string ImageFileEnums;
  std::u16string Text1;  // the four further texts are not read
  std::u16string Text2;
  std::u16string Text3;
  std::u16string Text4;
};

}  // namespace ZuDeviceModel
