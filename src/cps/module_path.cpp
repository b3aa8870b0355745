// The middleware module the program loads, fixed when it is built. Kept in a file of its own so
// that a test program can bring its own definition (a softhsm2 token in place of the card) while
// every other object stays the same.
#include <cps/cps.hpp>

namespace cps {

const std::string& module_path() {
  static const std::string path = QUILLANE_CPS_MODULE;
  return path;
}

}  // namespace cps
