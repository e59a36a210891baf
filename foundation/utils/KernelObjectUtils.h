#pragma once
// Security attributes and names for kernel objects shared between processes and sessions (the on-disk XML cache
// of the device data model names its mutex and creates it and its folders with these).
#include "platform/base/WinTypes.h"
#include "platform/kernel/Handle.h"

#include <string>

namespace ZuUtils {

// The namespace of a kernel-object name: "Global\", "Local\", "Session\". The system uses the global one.
enum ObjectNameScope : int {
  ObjectNameScopeGlobal = 0,
  ObjectNameScopeLocal = 1,
  ObjectNameScopeSession = 2,
};

class CKernelObjectUtils {
 public:
  CKernelObjectUtils() = delete;

  // Attributes whose DACL gives generic all access, inherited by objects and containers, to Local System, the
  // Administrators, interactive, authenticated and Remote Desktop users, Power Users, Users and Local Service.
  // The caller frees psa->lpSecurityDescriptor with LocalFree after creating the object.
  static HRESULT CreateGlobalSecurityAttributes(SECURITY_ATTRIBUTES* psa);
  // Length 24, inheritable, the descriptor of the SDDL text. E_FAIL with a null descriptor when the text is
  // refused; E_POINTER for a null psa.
  static HRESULT CreateSecurityAttributes(SECURITY_ATTRIBUTES* psa, LPCWSTR pszSddl);
  // The scope's prefix and the name with every backslash replaced by '#'. E_INVALIDARG and an empty output for
  // an empty name or an unknown scope.
  static HRESULT GenerateObjectName(ObjectNameScope scope, const std::u16string& wsName, std::u16string& wsObjectName);
};

}  // namespace ZuUtils
