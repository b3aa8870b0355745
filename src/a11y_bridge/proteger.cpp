// Removes the AtkSocket/AtkPlug embedding hooks left by an accessibility bridge that has no bus.
#include <dlfcn.h>

#include <chrono>
#include <cstddef>
#include <cstdio>

#include "a11y_bridge/a11y_bridge.hpp"

namespace a11y_bridge {
namespace {

// The few GObject type-system declarations needed, looked up by name: the shell links neither
// GObject's headers here nor the accessibility toolkit.
using GType = std::size_t;
struct GTypeQuery {
  GType type;
  const char* type_name;
  unsigned class_size;
  unsigned instance_size;
};
using GetType = GType (*)();
using ClassRef = void* (*)(GType);
using TypeParent = GType (*)(GType);
using TypeQuery = void (*)(GType, GTypeQuery*);

template <class F>
F lookup(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

// The first method slot after the inherited class part: AtkSocketClass::embed, AtkPlugClass::get_object_id.
void** first_own_slot(const char* get_type_name) {
  const auto get_type = lookup<GetType>(get_type_name);
  const auto class_ref = lookup<ClassRef>("g_type_class_ref");
  const auto type_parent = lookup<TypeParent>("g_type_parent");
  const auto type_query = lookup<TypeQuery>("g_type_query");
  if (!get_type || !class_ref || !type_parent || !type_query) return nullptr;
  const GType type = get_type();
  // The reference is kept on purpose: the class, and so the cleared hook, stays for the process.
  void* klass = class_ref(type);
  if (!klass) return nullptr;
  GTypeQuery parent{};
  type_query(type_parent(type), &parent);
  if (parent.class_size == 0) return nullptr;
  return reinterpret_cast<void**>(static_cast<char*>(klass) + parent.class_size);
}

}  // namespace

void proteger() {
  const auto started = std::chrono::steady_clock::now();
  // A non-null global application data means a bridge with a bus: leave everything as it is.
  if (auto** app_data = static_cast<void**>(::dlsym(RTLD_DEFAULT, "spi_global_app_data"))) {
    if (*app_data != nullptr) return;
  }
  bool removed = false;
  for (const char* get_type : {"atk_socket_get_type", "atk_plug_get_type"}) {
    if (void** slot = first_own_slot(get_type)) {
      removed = removed || *slot != nullptr;
      *slot = nullptr;
    }
  }
  if (!removed) return;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr,
               "[coque] pont d'accessibilité sans bus : crochets AtkSocket/AtkPlug retirés en %lld µs "
               "(quillane-daf8d8a4c296)\n",
               static_cast<long long>(us));
}

}  // namespace a11y_bridge
