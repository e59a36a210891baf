// A module that loads but exports no class objects, for the class-registry tests.
extern "C" __attribute__((visibility("default"))) int NoServerMarker() {
  return 1;
}
