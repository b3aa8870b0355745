// Prints the device public key of the data directory given as argument, as a second process of
// the shell would see it; exits with 1 and the failure text on standard error otherwise.
#include <device_key/device_key.hpp>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::filesystem::path dir = argv[1];
  auto r = device_key::device_key_public([&]() -> support::Result<std::filesystem::path> { return dir; });
  if (!r) {
    std::cerr << r.error() << "\n";
    return 1;
  }
  std::cout << r->get<std::string>() << "\n";
  return 0;
}
