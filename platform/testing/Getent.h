#pragma once
// What the system's resolver says of a name, for tests that compare the layer's answers with it.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace zu::testing {

// The addresses `getent ahosts` lists for the name, each once, in its order.
inline std::vector<std::string> GetentAddresses(const std::string& name) {
  std::vector<std::string> addresses;
  FILE* pipe = popen(("getent ahosts " + name).c_str(), "r");
  if (!pipe) return addresses;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    std::string address;
    in >> address;
    if (!address.empty() && std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  }
  pclose(pipe);
  return addresses;
}

}  // namespace zu::testing
