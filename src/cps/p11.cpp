/*
 * Loads a PKCS#11 module, fetches its function list and reads data objects from an open session,
 * turning failures into the short codes the page gets. Module::load yields the owner of the
 * library, and the function list it hands out lives in that library, so it must not be used after
 * the Module is destroyed. read_object works on a session that its caller has opened and leaves it
 * open.
 */
#include "p11.hpp"

#include <cps/cps.hpp>

#include <dlfcn.h>

#include <utility>

namespace cps {

namespace {

// The interface record of PKCS#11 3.0; the 2.40 header we build against does not declare it.
// A 3.0 function list begins with the same version field and 2.40 functions in the same order.
struct Interface30 {
  CK_UTF8CHAR* name;
  void* functions;
  CK_FLAGS flags;
};
using GetInterfaceFn = CK_RV (*)(CK_UTF8CHAR*, CK_VERSION*, Interface30**, CK_FLAGS);

support::Failure<P11Failure> load_failure() { return {{P11Failure::Kind::Load, CKR_OK}}; }

}  // namespace

// The return value counts only for Kind::Rv; the other kinds carry CKR_OK as filler, which must
// not be read as success.
const char* code_of(const P11Failure& failure) {
  switch (failure.kind) {
    case P11Failure::Kind::Load:
      return kCryptolibAbsente;
    case P11Failure::Kind::Other:
      return kLectureImpossible;
    case P11Failure::Kind::Rv:
      break;
  }
  switch (failure.rv) {
    case CKR_DEVICE_REMOVED:
    case CKR_TOKEN_NOT_PRESENT:
      return kCarteAbsente;
    case CKR_PIN_INCORRECT:
      return kCodeFaux;
    case CKR_PIN_LOCKED:
      return kCarteBloquee;
    // A refusal because the module is already initialised also ends here, which is how overlapping
    // readings get their code.
    default:
      return kLectureImpossible;
  }
}

P11<Module> Module::load(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return load_failure();

  CK_FUNCTION_LIST* functions = nullptr;
  CK_RV rv = CKR_OK;
  // A module that has C_GetInterface is judged by it alone: if that call fails, C_GetFunctionList
  // is not tried.
  if (auto get_interface = reinterpret_cast<GetInterfaceFn>(dlsym(handle, "C_GetInterface"))) {
    Interface30* iface = nullptr;
    CK_UTF8CHAR name[] = "PKCS 11";
    rv = get_interface(name, nullptr, &iface, 0);
    if (rv == CKR_OK && iface != nullptr) functions = static_cast<CK_FUNCTION_LIST*>(iface->functions);
  } else if (auto get_list =
                 reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"))) {
    rv = get_list(&functions);
  } else {
    // No Module owns the handle yet, so each failing path has to close it by hand.
    dlclose(handle);
    return load_failure();
  }
  if (rv != CKR_OK) {
    dlclose(handle);
    return p11_fail(rv);
  }
  if (functions == nullptr) {
    dlclose(handle);
    return p11_missing();
  }
  return Module(handle, functions);
}

// Emptying the source keeps its destructor from unloading the library that the new object now
// owns.
Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      functions_(std::exchange(other.functions_, nullptr)) {}

Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

P11<std::optional<std::vector<unsigned char>>> read_object(CK_FUNCTION_LIST* f,
                                                            CK_SESSION_HANDLE session,
                                                            const std::string& label,
                                                            bool private_object) {
  CK_OBJECT_CLASS data_class = CKO_DATA;
  CK_BBOOL on_token = CK_TRUE;
  CK_BBOOL is_private = private_object ? CK_TRUE : CK_FALSE;
  std::string label_bytes = label;
  CK_ATTRIBUTE search[] = {
      {CKA_CLASS, &data_class, sizeof data_class},
      {CKA_TOKEN, &on_token, sizeof on_token},
      {CKA_PRIVATE, &is_private, sizeof is_private},
      {CKA_LABEL, label_bytes.data(), label_bytes.size()},
  };
  if (auto st = call(f->C_FindObjectsInit, session, search, CK_ULONG{4}); !st) {
    return support::Failure<P11Failure>{st.error()};
  }
  std::vector<CK_OBJECT_HANDLE> found;
  for (;;) {
    CK_OBJECT_HANDLE batch[10];
    CK_ULONG count = 0;
    if (auto st = call(f->C_FindObjects, session, batch, CK_ULONG{10}, &count); !st) {
      return support::Failure<P11Failure>{st.error()};
    }
    // Only an empty batch ends the search: 13 matches may arrive as 10, 3 and then 0.
    if (count == 0) break;
    if (count > 10) return p11_missing();  // a module that overruns our buffer is not trusted
    found.insert(found.end(), batch, batch + count);
  }
  // A session has one active search at a time, so this one must end before the next read_object
  // starts its own.
  if (auto st = call(f->C_FindObjectsFinal, session); !st) {
    return support::Failure<P11Failure>{st.error()};
  }
  if (found.empty()) return std::optional<std::vector<unsigned char>>{};

  CK_ATTRIBUTE value = {CKA_VALUE, nullptr, 0};
  if (auto st = call(f->C_GetAttributeValue, session, found.front(), &value, CK_ULONG{1}); !st) {
    return support::Failure<P11Failure>{st.error()};
  }
  // The marker is the largest CK_ULONG, so it must be caught before the length is used to size the
  // buffer.
  if (value.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
    return std::optional<std::vector<unsigned char>>{};
  }
  std::vector<unsigned char> bytes(value.ulValueLen);
  value.pValue = bytes.data();
  if (auto st = call(f->C_GetAttributeValue, session, found.front(), &value, CK_ULONG{1}); !st) {
    return support::Failure<P11Failure>{st.error()};
  }
  if (value.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
    return std::optional<std::vector<unsigned char>>{};
  }
  if (value.ulValueLen > bytes.size()) return p11_missing();  // the value grew between two calls
  // The second call may return less than announced, say 36 of 40 bytes; the unused tail is cut
  // off.
  bytes.resize(value.ulValueLen);
  return std::optional<std::vector<unsigned char>>{std::move(bytes)};
}

}  // namespace cps
