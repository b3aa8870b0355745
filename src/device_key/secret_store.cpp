/*
 * Keeps one secret in the desktop's Secret Service, found by its attributes rather than by a
 * stored path. An entry is opened first and holds a reference to the service for its lifetime.
 * Reading and deleting go through one shared search, which unlocks items and refuses ambiguous
 * matches, while storing goes straight to the default collection. Small owner types release the
 * GLib objects on every return path.
 */
#include "secret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace device_key {

namespace {

// Part of the search attributes, so changing it would leave items already stored unfound.
constexpr const char* kTarget = "default";
// Who wrote the item, as the "application" attribute and in the label.
constexpr const char* kClientId = "quillane-device-key";
// Goes only into the label, which the search does not use.
constexpr const char* kClientNameVersion = "quillane-device-key 1";
// Stored as given, 32 raw bytes; the content type only labels them.
constexpr const char* kContentType = "text/plain";

std::string access_text(const std::string& cause) {
  return "Couldn't access platform secure storage: " + cause;
}
std::string failure_text(const std::string& cause) { return "Platform secure storage failure: " + cause; }

// The one place where a GError becomes our text (and is freed).
std::string error_text(GError* error) {
  // Copied because the message is freed with the error below. A null error gives "unknown error"
  // and counts as an access failure.
  std::string cause = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  // Not reaching the service, a dismissed prompt and a locked object are access failures.
  bool access = error == nullptr || g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_FAILED) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED);
  if (error != nullptr) g_error_free(error);
  return access ? access_text(cause) : failure_text(cause);
}

struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// Owns the list and one reference to each item in it. A null list is GLib's empty list, so an
// untouched ItemList is released without special care.
struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// The table is created without free functions and only borrows its keys and values, so both
// strings must outlive it. Callers pass the entry's own members, not temporaries.
Attributes search_attributes(const std::string& service, const std::string& user) {
  Attributes a(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(a.get(), const_cast<char*>("target"), const_cast<char*>(kTarget));
  g_hash_table_insert(a.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(a.get(), const_cast<char*>("username"), const_cast<char*>(user.c_str()));
  return a;
}

// The matching items, unlocked; an error when several match.
support::Status find(SecretService* service, const std::string& name, const std::string& user,
                     SecretSearchFlags flags, ItemList& out) {
  auto attributes = search_attributes(name, user);
  GError* error = nullptr;
  // With no schema, the attributes alone decide the match. SECRET_SEARCH_ALL is needed for the
  // duplicate check below, since without it the search returns at most one item.
  out.items = secret_service_search_sync(
      service, nullptr, attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | flags), nullptr, &error);
  // The error decides, not the list, because a null list is also the normal result when nothing
  // matches.
  if (error != nullptr) return support::fail(error_text(error));
  guint count = g_list_length(out.items);
  // Several matches are refused rather than one being picked, as nothing here tells which holds
  // the right secret. Two items give "Entry is matched by 2 credentials: [<path>, <path>]".
  if (count > 1) {
    std::string list = "[";
    for (GList* l = out.items; l != nullptr; l = l->next) {
      if (l != out.items) list += ", ";
      list += g_dbus_proxy_get_object_path(G_DBUS_PROXY(l->data));
    }
    return support::fail("Entry is matched by " + std::to_string(count) + " credentials: " + list + "]");
  }
  for (GList* l = out.items; l != nullptr; l = l->next) {
    // Still locked after the search tried to unlock it: the prompt was dismissed.
    if (secret_item_get_locked(SECRET_ITEM(l->data))) {
      return support::fail(access_text("the item is locked (unlock prompt dismissed)"));
    }
  }
  return {};
}

}  // namespace

support::Result<SecretEntry> SecretEntry::open(std::string name, std::string user) {
  GError* error = nullptr;
  // No collections are loaded: the items that a search returns are then ours alone, and the
  // secret they carry is wiped when we release them instead of staying in a shared cache.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) {
    if (error == nullptr) return support::fail(access_text("no Secret Service"));
    // Connection failures are access failures whatever their domain.
    std::string cause = error->message != nullptr ? error->message : "no Secret Service";
    g_error_free(error);
    return support::fail(access_text(cause));
  }
  // The new entry takes over the reference obtained above, and its destructor gives it back.
  return SecretEntry(service, std::move(name), std::move(user));
}

SecretEntry::SecretEntry(SecretService* service, std::string name, std::string user)
    : service_(service), name_(std::move(name)), user_(std::move(user)) {}

// Leaves the source with a null service, so only the new entry drops the reference.
SecretEntry::SecretEntry(SecretEntry&& other) noexcept
    : service_(std::exchange(other.service_, nullptr)),
      name_(std::move(other.name_)),
      user_(std::move(other.user_)) {}

SecretEntry::~SecretEntry() {
  if (service_ != nullptr) g_object_unref(service_);
}

support::Result<std::optional<veilbox::SecretBytes>> SecretEntry::get() {
  ItemList found;
  if (auto st = find(service_, name_, user_, SECRET_SEARCH_LOAD_SECRETS, found); !st) {
    return support::fail(st.error());
  }
  // No match is a successful, empty answer, which lets the caller tell a missing secret from a
  // failed read.
  if (found.items == nullptr) return std::optional<veilbox::SecretBytes>{};
  SecretItem* item = SECRET_ITEM(found.items->data);
  // The getter returns a reference of our own, or null if the search did not bring the secret
  // along; in that case it is loaded explicitly and fetched again.
  std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
  if (!value) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) return support::fail(error_text(error));
    value.reset(secret_item_get_secret(item));
    if (!value) return support::fail(failure_text("the item has no secret"));
  }
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
  // Copies the bytes out while `value` still owns them. The length comes from libsecret, so zero
  // bytes inside the key do not cut it short.
  return std::optional<veilbox::SecretBytes>(veilbox::SecretBytes(begin, begin + length));
}

support::Status SecretEntry::set(veilbox::ByteView secret) {
  Attributes attributes = search_attributes(name_, user_);
  // Added only when storing. Searches go by target, service and username, so they find the item
  // with or without it.
  g_hash_table_insert(attributes.get(), const_cast<char*>("application"), const_cast<char*>(kClientId));
  // For user "u" and service "s" the label reads "u@s:default (quillane-device-key 1)".
  std::string label = user_ + "@" + name_ + ":" + kTarget + " (" + kClientNameVersion + ")";
  // The length is passed explicitly because the key is raw bytes without a terminator; libsecret
  // makes its own copy.
  std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(
      reinterpret_cast<const gchar*>(secret.data()), static_cast<gssize>(secret.size()), kContentType));
  GError* error = nullptr;
  if (!secret_service_store_sync(service_, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), nullptr, &error)) {
    return support::fail(error_text(error));
  }
  return {};
}

support::Status SecretEntry::remove() {
  ItemList found;
  // Deleting does not need the secret itself, so it is not requested. With several matches the
  // search fails here and nothing is deleted.
  if (auto st = find(service_, name_, user_, SECRET_SEARCH_NONE, found); !st) return st;
  // At most one item gets past the search, so this loop runs once or not at all.
  for (GList* l = found.items; l != nullptr; l = l->next) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, &error)) {
      return support::fail(error_text(error));
    }
  }
  return {};
}

}  // namespace device_key
