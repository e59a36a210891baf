#pragma once
// The side-by-side product configuration: the current product's folder below the program-files folder, its
// "config.ini" and its data folders, and the values of that file the system reads. Everything is cached for the
// life of the process; an empty cached value counts as not yet computed and is computed again on the next call.
// The cache is guarded by one process-wide lock, so concurrent first use is safe; the references the accessors
// return stay valid until the next ClearCache.
#include "foundation/utils/IniFile.h"
#include "platform/base/WinTypes.h"

#include <mutex>
#include <string>

namespace ZuUtils {

// The device groups of [DeviceInfo] DeviceGroup (and of the installer package's property of that name).
enum ZuDeviceGroup : DWORD {
  ZU_DEVICE_GROUP_SCANORA = 2,
  ZU_DEVICE_GROUP_TONERRA = 3,
  ZU_DEVICE_GROUP_DEFAULT = 4,
  ZU_DEVICE_GROUP_INK = 5,
  ZU_DEVICE_GROUP_INKPDL_KT1 = 6,
  ZU_DEVICE_GROUP_INKPDL_KT2 = 7,
  ZU_DEVICE_GROUP_BEAMLINE = 8,
  ZU_DEVICE_GROUP_BEAMCORE = 9,
  ZU_DEVICE_GROUP_BEAMSTEAD = 10,
  ZU_DEVICE_GROUP_TYPE_NOT_SET = 11,
};

class CSxSConfig {
 public:
  CSxSConfig() = delete;

  // The program-files folder joined with "Corvo" and the name; an empty name, or no program-files folder,
  // changes nothing. Derived values are not recomputed: call ClearCache first to switch products.
  static void SetSxSProductFolder(std::u16string wsName);
  // The product folder as given (a folder found near the current directory, not one below program files).
  static void SetProductFolder(std::u16string wsFolder);
  // Without SetSxSProductFolder: the parent of the process executable's folder.
  static const std::u16string& GetProductFolder();
  static const std::u16string& GetConfigFilePath();
  // The shared reader of "config.ini", pointed at GetConfigFilePath on every call.
  static CIniFile& _GetIniFile();
  static const std::u16string& GetModelName();
  static const std::u16string& GetDeviceGroup();
  // ZuDeviceGroup from the DeviceGroup text (exact case); 4 when it is missing or unknown. Read once.
  static DWORD GetDeviceGroupType();
  // Stores the number that GetDeviceGroupType returns from now on (the installer's device group).
  static void SetDeviceGroupType(DWORD dwType);
  // [Directories] DataFolder as written, else the common application-data folder\Corvo\<product folder name>.
  static const std::u16string& GetDataFolder();
  // The user's local application-data folder\Corvo\<product folder name>.
  static const std::u16string& GetUserDataFolder();
  // True when the model equals, contains or is contained in an item of [DeviceInfo] SupportedMDLs (";" list);
  // an empty model is never supported.
  static bool IsSupportedMDL(std::u16string wsModel);
  // Empties the product folder, the configuration path, the model name, the hardware and USB identifiers and
  // both data folders; the device group (text and number) and the supported-model list stay.
  static void ClearCache();

  // The cached [DeviceInfo] HardwareID and USB identifier that the printer utilities and the device manager
  // fill, under Lock(); ClearCache empties them.
  static std::u16string& CachedHardwareID();
  static std::u16string& CachedUSBID();
  // The lock of every cached value of this class (recursive).
  static std::recursive_mutex& Lock();

  // Empties every cached value, the device group and the supported-model list included, as at process start.
  // For tests, which run several configurations in one process.
  static void ResetForTesting();
};

}  // namespace ZuUtils
