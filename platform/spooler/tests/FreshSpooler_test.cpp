// Every test of this program starts with an empty spooler and registry (FreshSpooler.h).
#include "platform/spooler/tests/FreshSpooler.h"

namespace {

const bool kInstalled = zu::spool::testing::InstallFreshSpoolerPerTest();

}  // namespace
