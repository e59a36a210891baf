// A module that loads but exports no class objects, for the class-registry tests.
#include "platform/base/Export.h"

ZU_ENTRY int NoServerMarker() {
  return 1;
}
