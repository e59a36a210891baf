// Every test of this program starts with an empty spooler and registry (FreshSpooler.h).
#include "platform/testing/FreshSpooler.h"

namespace {

const bool kInstalled = zu::testing::InstallFreshSpoolerPerTest();

}  // namespace
