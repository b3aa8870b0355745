#pragma once
// The one Secret Service item of a (service, user) pair, over libsecret. GLib errors are turned
// into texts here and nowhere else:
//   "Couldn't access platform secure storage: <cause>"  no service, prompt dismissed, object locked
//   "Platform secure storage failure: <cause>"           any other failure
//   "Entry is matched by <n> credentials: [<paths>]"     when several items match
// Blocking; the calls run libsecret's synchronous forms on a private main context.
#include <support/result.hpp>

#include <veilbox/bytes.hpp>

#include <optional>
#include <string>

typedef struct _SecretService SecretService;

namespace device_key {

class SecretEntry {
 public:
  // Connects to the Secret Service of the session bus.
  static support::Result<SecretEntry> open(std::string service, std::string user);
  SecretEntry(SecretEntry&& other) noexcept;
  SecretEntry& operator=(SecretEntry&&) = delete;
  ~SecretEntry();

  // The secret bytes; empty optional when no item matches. Locked items are unlocked first.
  support::Result<std::optional<veilbox::SecretBytes>> get();
  // Stores `secret` in the default collection, replacing a matching item.
  support::Status set(veilbox::ByteView secret);
  // Deletes the matching item; none is no error.
  support::Status remove();

 private:
  SecretEntry(SecretService* service, std::string name, std::string user);
  SecretService* service_ = nullptr;
  std::string name_;
  std::string user_;
};

}  // namespace device_key
