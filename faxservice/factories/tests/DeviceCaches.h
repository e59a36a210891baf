/*
 * Builds the stack a device test reads through, from connection to HTTP client to file cache to
 * document cache, and registers the listed resources under their type names. The constructor works
 * bottom up because each layer takes the ones below it as arguments, and the destructor disposes
 * top down so that an upper layer goes before what it uses. Copying is deleted because two owners
 * would dispose the same raw pointers twice.
 */
#pragma once
// A device service's file and document caches over a real connection and client, with the dynamic resources a
// test reads registered at their URIs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "platform/base/Utf.h"

namespace ZuDeviceModel::testing {

// Both members only borrow, so the descriptor and the URI text must live until the constructor has
// registered them.
struct DeviceResource {
  const VedraResourceDescriptor& type;
  const char16_t* uri;
};

struct DeviceCaches {
  FaxFactory factory;
  ZuIOStack::IDeviceConnection* connection;
  ZuIOStack::IHTTPClient* client;
  CXmlFileCache* files = new CXmlFileCache();
  CXmlDocumentCache* documents;
  DeviceCaches(const std::string& address, std::initializer_list<DeviceResource> resources) {
    SetDataFolder("C:\\Data");
    connection = ZuIOStack::CreateNewConnection(false, zu::ToUtf16(address));
    client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(connection);
    files->AddRef();
    EXPECT_EQ(files->Initialize(u"Model", u"SN1", connection, client), S_OK);
    documents = new CXmlDocumentCache(factory.get(), files);
    documents->AddRef();
    for (const DeviceResource& r : resources)
      documents->RegisterResource(r.type.TypeName(), r.uri, kDynamicResource, u"");
  }
  ~DeviceCaches() {
    documents->Dispose();
    files->Dispose();
    client->Dispose();
    connection->Dispose();
  }
  DeviceCaches(const DeviceCaches&) = delete;
  DeviceCaches& operator=(const DeviceCaches&) = delete;
};

}  // namespace ZuDeviceModel::testing
