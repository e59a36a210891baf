#pragma once
// One device's XML resources as text: static ones kept as bare bodies in a per-device folder on disk, dynamic ones
// fetched on every request with the caller's entity tag. A named mutex per device serialises every process's use
// of the folder.
#include <atomic>
#include <string>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/DeviceConnection.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_CACHE_NOT_FOUND = static_cast<HRESULT>(0x83E8EEDA);
constexpr HRESULT ZU_E_HTTP_NOT_MODIFIED = static_cast<HRESULT>(0x83E8EEEC);
constexpr HRESULT ZU_E_HTTP_NO_CONTENT = static_cast<HRESULT>(0x83E8EEED);
constexpr HRESULT ZU_E_HTTP_BAD_REQUEST = static_cast<HRESULT>(0x83E8EEEB);
constexpr HRESULT ZU_E_HTTP_READ_FAILED = static_cast<HRESULT>(0x83E8E8C2);
constexpr HRESULT ZU_E_HTTP_OPEN_FAILED = static_cast<HRESULT>(0x83E8E8FA);
constexpr HRESULT ZU_E_DEVICE_NOT_INSTALLED = static_cast<HRESULT>(0x83E8E8F8);
constexpr HRESULT ZU_E_CACHE_NOT_INITIALIZED = static_cast<HRESULT>(0x83E8E8F9);
constexpr HRESULT ZU_E_BUSY = static_cast<HRESULT>(0x83E8FFFC);
constexpr HRESULT ZU_E_CANCELLED = static_cast<HRESULT>(0x83E8FFFE);

// When a resource was fetched (HTTP) or last written (disk), in UTC; both fields always hold the same value.
struct SXmlCacheTimes {
  SYSTEMTIME Updated{};
  SYSTEMTIME Expires{};
};

class IXmlFileCache : public virtual IDisposable {
 public:
  virtual void RootPath(const std::u16string& wsRoot) = 0;
  virtual const std::u16string& RootPath() const = 0;
  virtual HRESULT Initialize(const std::u16string& wsKey1, const std::u16string& wsKey2,
                             ZuIOStack::IDeviceConnection* pConnection, ZuIOStack::IHTTPClient* pClient) = 0;
  virtual HRESULT Terminate() = 0;
  virtual HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) = 0;
  virtual HRESULT CloseSession() = 0;
  virtual HRESULT GetStringForUri(const std::u16string& wsUri, bool bBypassCache, std::u16string& wsETag,
                                  std::string& sText, SXmlCacheTimes& times, ZuUtils::IProgress* pProgress,
                                  bool bDrain) = 0;
  virtual HRESULT PurgeCache() = 0;
  virtual HRESULT PurgeFile(std::u16string wsUri) = 0;
};

class CXmlFileCache : public IDisposableImpl, public IXmlFileCache {
 public:
  // The folder below the canned-files root that the stub connection answers from.
  static constexpr const char16_t* kStubModelFolder = u"VedraModel";
  static constexpr const char16_t* kCannedFilesFolder = u"TestData\\DeviceModel\\CannedXmlFiles";

  CXmlFileCache();
  ~CXmlFileCache() override;

  ZU_IMPLEMENT_IDISPOSABLE()

  void RootPath(const std::u16string& wsRoot) override;
  const std::u16string& RootPath() const override { return m_wsCannedRoot; }
  HRESULT Initialize(const std::u16string& wsKey1, const std::u16string& wsKey2,
                     ZuIOStack::IDeviceConnection* pConnection, ZuIOStack::IHTTPClient* pClient) override;
  HRESULT Terminate() override;
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) override;
  HRESULT CloseSession() override;
  HRESULT GetStringForUri(const std::u16string& wsUri, bool bBypassCache, std::u16string& wsETag,
                          std::string& sText, SXmlCacheTimes& times, ZuUtils::IProgress* pProgress,
                          bool bDrain) override;
  HRESULT PurgeCache() override;
  HRESULT PurgeFile(std::u16string wsUri) override;

  const std::u16string& GetCacheRootPath() const { return m_wsCacheRootPath; }
  // The cache file of a URI (the URI's "/" turned into "\" below the cache root).
  std::u16string CacheFilePath(const std::u16string& wsUri) const;
  // The response folder a stub connection is given: the canned-files root, the model folder, a backslash.
  std::u16string StubResponsePath() const;
  // A URI that names a file inside the cache root: it starts with "/", does not end with one, and holds no "..",
  // "\", ":" or NUL. Any other URI is read without the disk.
  static bool IsCacheableUri(const std::u16string& wsUri);
  // The global name of the mutex that guards the cache folder of the device with these keys.
  static HRESULT MakeMutexName(const std::u16string& wsKey1, const std::u16string& wsKey2, std::u16string& wsName);

 protected:
  HRESULT EvaluateCachePath(const std::u16string& wsKey1, const std::u16string& wsKey2);
  HRESULT GetStringFromCache(const std::u16string& wsPath, std::u16string& wsETag, std::string& sText,
                             SXmlCacheTimes& times);
  HRESULT GetStringFromHttp(const std::u16string& wsUri, std::u16string& wsETag, std::string& sText,
                            SXmlCacheTimes& times, ZuUtils::IProgress* pProgress, bool bDrain);
  HRESULT UpdateCache(const std::u16string& wsUri, const std::string& sText);
  HRESULT ObtainFileModificationTime(const std::u16string& wsPath, SYSTEMTIME& time);
  HRESULT AcquireCacheMutex();
  void ReleaseCacheMutex();

 private:
  void CloseCacheMutex();

  std::u16string m_wsKey1;
  std::u16string m_wsKey2;
  std::u16string m_wsCannedRoot;
  std::u16string m_wsCacheRootPath;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  HANDLE m_hCacheMutex = nullptr;
  // Acquisitions of this object not yet released, so that Terminate releases only what it holds.
  std::atomic<LONG> m_lHeld{0};
};

}  // namespace ZuDeviceModel
