#pragma once
// A job's stack over the device emulator (connection, client, file and document caches over the fax aggregator,
// and its data adaptor) with the emulator's request log and the bodies it kept.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "platform/base/Utf.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;

std::string U8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

// The requests of a method and URI, waiting for the emulator's log line, which it writes after its answer.
std::vector<std::string> Requests(const zu::testing::CDeviceEmulator& device, const std::string& method,
                                  const std::string& uri, size_t atLeast) {
  const std::string needle = "\"method\": \"" + method + "\", \"uri\": \"" + uri + "\"";
  std::vector<std::string> found;
  for (int i = 0; i < 300; ++i) {
    found.clear();
    for (const auto& line : device.LogLines())
      if (line.find(needle) != std::string::npos) found.push_back(line);
    if (found.size() >= atLeast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return found;
}

std::string BodyFile(const zu::testing::CDeviceEmulator& device, const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\"body_file\": \"([^\"]+)\""))) return "";
  return device.OutDir() + "/" + m[1].str();
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string XPath(const std::string& file, const std::string& expression) {
  return Trim(ZuIOStack::peers::Run({"xmllint", "--xpath", expression, file}).text);
}

// A job's stack: connection, client, file and document caches over the fax aggregator, and its data adaptor.
struct JobStack {
  CFaxXmlDocumentFactoryAggregator* factory = new CFaxXmlDocumentFactoryAggregator();
  ZuIOStack::IDeviceConnection* connection;
  ZuIOStack::IHTTPClient* client;
  CXmlFileCache* files = new CXmlFileCache();
  CXmlDocumentCache* documents;
  CFaxDataAdaptor* adaptor;
  HRESULT hrInit;

  // The serial number keys the on-disk copies of static documents: a test of another model takes its own.
  explicit JobStack(const std::string& address, const char16_t* serial = u"SN1") {
    factory->AddRef();
    factory->Initialize();
    testing::SetDataFolder("C:\\Data");
    connection = ZuIOStack::CreateNewConnection(false, zu::ToUtf16(address));
    client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(connection);
    files->AddRef();
    EXPECT_EQ(files->Initialize(u"Model", serial, connection, client), S_OK);
    documents = new CXmlDocumentCache(factory, files);
    documents->AddRef();
    adaptor = new CFaxDataAdaptor(documents, client);
    adaptor->AddRef();
    hrInit = adaptor->Initialize(nullptr);
  }
  ~JobStack() {
    adaptor->Dispose();
    documents->Dispose();
    files->Dispose();
    client->Dispose();
    connection->Dispose();
    factory->Dispose();
  }
  template <class T>
  T* Info() {
    T* p = new T();
    p->AddRef();
    EXPECT_EQ(Hex(p->Initialize(factory, client, adaptor)), Hex(S_OK));
    return p;
  }
};

}  // namespace
}  // namespace ZuDeviceModel
