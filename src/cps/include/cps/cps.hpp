#pragma once
// Reading the holder's records from a health-professional card through the card middleware's
// PKCS#11 module. The records are handed over as raw bytes; nothing here interprets them.
//
// Failures are one of the short codes below, used as the whole error text for the page:
//   "cryptolib-absente"   the module file is missing or cannot be loaded
//   "carte-absente"       no slot holds a token, or the card was removed during the reading
//   "code-faux"           wrong PIN
//   "carte-bloquee"       PIN locked
//   "lecture-impossible"  anything else, a missing holder or professional record included
// Nothing is logged; the PIN is never written anywhere and is wiped after the login.
#include <support/result.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace runtime {
class Runtime;
}

namespace cps {

inline constexpr const char* kCryptolibAbsente = "cryptolib-absente";
inline constexpr const char* kCarteAbsente = "carte-absente";
inline constexpr const char* kCodeFaux = "code-faux";
inline constexpr const char* kCarteBloquee = "carte-bloquee";
inline constexpr const char* kLectureImpossible = "lecture-impossible";

using Bytes = std::vector<std::uint8_t>;

struct CpsCardRaw {
  Bytes holder;                   // value of "CPS_NAME_PS"
  Bytes professional;             // value of "CPS_INFO_PS"
  std::vector<Bytes> activities;  // "CPS_ACTIVITY_01_PS" … up to the first gap; empty without PIN
};

// Overwrites the text's bytes, in a way the compiler does not drop, and empties it. Any thread.
void wipe(std::string& text);

// The compiled-in path of the middleware's module (build setting QUILLANE_CPS_MODULE).
const std::string& module_path();

// Reads the card: loads the module, takes the first slot that holds a token, reads the public
// records and, with a PIN, the private activity records, then finalises and unloads the module
// on every path. The PIN's bytes are copied into a wiping buffer and the argument's own bytes are
// overwritten at once (so pass the decoded string itself, not a copy); the buffer is wiped right
// after the login, or on the path that ends before it.
// Blocking: call it on the run time's blocking pool, never on the main thread. Safe on any
// thread, but two readings that overlap in one process fail with "lecture-impossible" when the
// module refuses a second initialisation.
// `module` is for tests only: it replaces the compiled-in path so that a test can reach its own
// token; production code never passes it.
support::Result<CpsCardRaw> read_card(std::optional<std::string>&& pin,
                                      const std::string& module = module_path());

// The page's form, keys in this order: {"holder":[…],"professional":[…],"activities":[[…],…]},
// every byte string as an array of integers 0 to 255.
nlohmann::ordered_json to_json(const CpsCardRaw& card);

// Body of the page command `cps_read_card {pin?}` (the dispatcher has already refused a "pin"
// that is neither a string nor null). Runs `read_card` on `rt`'s blocking pool and calls `done`
// once, on that pool's thread, with the JSON form or the error code. If the worker ends without
// a result (it threw, or the run time shut down before running it) `done` gets
// "lecture-impossible" (in the latter case on the thread that destroys the run time).
// The value converts to nlohmann::json as it is, which sorts the keys. The PIN is taken as by `read_card` (the argument is wiped at once).
// Returns at once; may be called from any thread.
// `module` is for tests only, as for `read_card`.
using Reply = std::function<void(support::Result<nlohmann::ordered_json>)>;
void cps_read_card(runtime::Runtime& rt, std::optional<std::string>&& pin, Reply done,
                   std::string module = module_path());

}  // namespace cps
