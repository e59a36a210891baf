#pragma once
// One Plug and Play device node, held by its DEVINST handle only: every query goes to the configuration manager,
// the registry or the process's device-node cache. Queries answer false and leave their outputs unchanged on any
// failure.
#include <string>
#include <vector>

#include "platform/setupapi/SetupApi.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceManager {

class CDevNode {
 public:
  CDevNode() = default;
  // Locates the node, not-present nodes included; the handle stays 0 when there is none.
  explicit CDevNode(const std::u16string& wsInstanceId);
  explicit CDevNode(DEVINST dnDevInst) : m_dnDevInst(dnDevInst) {}
  virtual ~CDevNode() = default;
  CDevNode(const CDevNode&) = default;
  CDevNode& operator=(const CDevNode&) = default;

  DEVINST GetDevInst() const { return m_dnDevInst; }

  bool IsValid() const;
  bool IsOnline() const;
  bool GetDeviceID(std::u16string& wsId) const;
  bool GetDeviceIDPart(std::u16string& wsPart) const;
  bool GetInstanceIDPart(std::u16string& wsPart) const;
  bool GetClassGUID(GUID& guid) const;
  bool GetRegistryProperty(ULONG ulProperty, std::u16string& wsValue) const;
  bool GetRegistryPropertyList(ULONG ulProperty, std::vector<std::u16string>& values) const;
  bool GetEnumValue(const std::u16string& wsName, std::u16string& wsValue) const;
  bool GetDeviceParameter(const std::u16string& wsName, std::u16string& wsValue) const;
  bool GetDeviceParameterDWORD(const std::u16string& wsName, DWORD& dwValue) const;
  bool GetDriverKeyPath(std::u16string& wsPath) const;
  bool GetDriverValue(const std::u16string& wsName, std::u16string& wsValue) const;
  bool GetDevicePath(const GUID& interfaceClass, std::u16string& wsPath) const;
  // The volume's drive ("E:"), else the first drive found down the first-child chain.
  bool GetDriveLetter(std::u16string& wsDrive) const;
  bool GetParent(CDevNode& parent, ZuUtils::IProgress* pProgress) const;
  bool GetFirstChild(CDevNode& child, ZuUtils::IProgress* pProgress) const;
  bool GetNextSibling(CDevNode& sibling, ZuUtils::IProgress* pProgress) const;

 private:
  bool DriveLetterOfThisNode(std::u16string& wsDrive) const;
  // "System\CurrentControlSet\Enum\<id>" followed by pszBelow.
  bool NodeKey(const WCHAR* pszBelow, std::u16string& wsKey) const;

  DEVINST m_dnDevInst = 0;
};

// Whether wsText begins with wsPrefix, without regard to case.
bool StartsWithNoCase(const std::u16string& wsText, const std::u16string& wsPrefix);
bool EqualsNoCase(const std::u16string& a, const std::u16string& b);

}  // namespace ZuDeviceManager
