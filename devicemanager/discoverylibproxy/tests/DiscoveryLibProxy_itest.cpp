// No discovery server and no fallback library beside this executable: the Linux default.
#include "devicemanager/discoverylibproxy/tests/DiscoveryTestSupport.h"

namespace ZuDiscoveryTest {
namespace {

TEST(NoDiscoveryComponent, InitAnswersNotAvailable) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  UseProduct();
  EXPECT_EQ(ZuDiscovery::InitDiscoveryLib(), ZuDiscovery::kDiscoveryNotAvailable);
  ZuDiscovery::IDiscoveryServer* pServer = nullptr;
  EXPECT_EQ(ZuDiscovery::CreateDiscoveryServer(0, &pServer), ZuDiscovery::kDiscoveryNotAvailable);
  EXPECT_EQ(ZuDiscovery::TermDiscoveryLib(), ZuDiscovery::kDiscoveryOK);
  EXPECT_TRUE(ZuDiscoveryList::ReadSearchLog().empty());
  CoUninitialize();
}

}  // namespace
}  // namespace ZuDiscoveryTest
