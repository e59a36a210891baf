/*
 * Prepares what is needed to create named kernel objects: security attributes built from an SDDL
 * text, and an object name with its namespace prefix. The two parts are independent, and both
 * report failure through an HRESULT and a trace line, except for a null attributes pointer, which
 * gives only the code.
 */
#include "foundation/utils/KernelObjectUtils.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/SecurityApi.h"
#include "platform/base/WinError.h"

#include <algorithm>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

constexpr LPCWSTR kGlobalObjectsSddl =
    u"D:(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)(A;OICI;GA;;;IU)(A;OICI;GA;;;AU)(A;OICI;GA;;;RD)(A;OICI;GA;;;PU)"
    u"(A;OICI;GA;;;BU)(A;OICI;GA;;;LS)";

// Null for a scope without a prefix.
LPCWSTR ScopePrefix(ObjectNameScope scope) {
  switch (scope) {
    case ObjectNameScopeGlobal:
      return u"Global\\";
    case ObjectNameScopeLocal:
      return u"Local\\";
    case ObjectNameScopeSession:
      return u"Session\\";
  }
  // Reached for a value outside the three scopes; GenerateObjectName turns the null into
  // E_INVALIDARG.
  return nullptr;
}

}  // namespace

HRESULT CKernelObjectUtils::CreateGlobalSecurityAttributes(SECURITY_ATTRIBUTES* psa) {
  return CreateSecurityAttributes(psa, kGlobalObjectsSddl);
}

HRESULT CKernelObjectUtils::CreateSecurityAttributes(SECURITY_ATTRIBUTES* psa, LPCWSTR pszSddl) {
  if (!psa) return E_POINTER;
  psa->nLength = sizeof(SECURITY_ATTRIBUTES);
  psa->bInheritHandle = TRUE;
  psa->lpSecurityDescriptor = nullptr;
  // On success the conversion has allocated the descriptor, and the caller must release it with
  // LocalFree.
  if (!ZuWinApi::g_pSecurityApi->ConvertStringSecurityDescriptorToSecurityDescriptorW(
          pszSddl, SDDL_REVISION_1, &psa->lpSecurityDescriptor, nullptr)) {
    psa->lpSecurityDescriptor = nullptr;
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"CKernelObjectUtils::CreateSecurityAttributes: ConvertStringSecurityDescriptorToSecurityDescriptor "
                  u"failed");
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CKernelObjectUtils::GenerateObjectName(ObjectNameScope scope, const std::u16string& wsName,
                                               std::u16string& wsObjectName) {
  // Cleared before wsName is read, so the two arguments must be different strings; after a failure
  // the result is empty.
  wsObjectName.clear();
  const LPCWSTR pszPrefix = ScopePrefix(scope);
  if (wsName.empty() || !pszPrefix) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CKernelObjectUtils::GenerateObjectName: Invalid ObjectNameScope specified");
    return E_INVALIDARG;
  }
  std::u16string wsEscaped = wsName;
  // Windows allows a backslash in such names only after the namespace prefix: "a\b" in the global
  // scope becomes "Global\a#b".
  std::replace(wsEscaped.begin(), wsEscaped.end(), u'\\', u'#');
  wsObjectName = pszPrefix + wsEscaped;
  return S_OK;
}

}  // namespace ZuUtils
