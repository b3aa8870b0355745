#pragma once
// A small PKCS#11 client: loads a module at run time, resolves its function list and reports
// each failure in a form that the card reader maps to its codes.
#include <support/result.hpp>

#include <p11-kit/pkcs11.h>

#include <optional>
#include <string>
#include <vector>

namespace cps {

struct P11Failure {
  enum class Kind { Load, Rv, Other };
  Kind kind = Kind::Other;
  CK_RV rv = CKR_OK;
};

template <class T>
using P11 = support::Result<T, P11Failure>;
using P11Status = support::Result<void, P11Failure>;

inline support::Failure<P11Failure> p11_fail(CK_RV rv) { return {{P11Failure::Kind::Rv, rv}}; }
inline support::Failure<P11Failure> p11_missing() { return {{P11Failure::Kind::Other, CKR_OK}}; }

// The page's code for a client failure.
const char* code_of(const P11Failure& failure);

// A loaded module; unloads it when destroyed. Move-only.
class Module {
 public:
  // Loads with lazy binding, local to the process, and fetches the function list (C_GetInterface
  // when the module has it, else C_GetFunctionList). Load failures are Kind::Load; a failing
  // function-list call is Kind::Rv.
  static P11<Module> load(const std::string& path);
  Module(Module&& other) noexcept;
  Module& operator=(Module&&) = delete;
  ~Module();

  CK_FUNCTION_LIST* functions() const { return functions_; }

 private:
  Module(void* handle, CK_FUNCTION_LIST* functions) : handle_(handle), functions_(functions) {}
  void* handle_ = nullptr;
  CK_FUNCTION_LIST* functions_ = nullptr;
};

// Calls a module function, treating a missing entry as a client failure.
template <class Fn, class... Args>
P11Status call(Fn fn, Args... args) {
  if (fn == nullptr) return p11_missing();
  CK_RV rv = fn(args...);
  if (rv != CKR_OK) return p11_fail(rv);
  return {};
}

// The value of the first token data object with this label and private flag: empty optional when
// there is no such object or it has no value.
P11<std::optional<std::vector<unsigned char>>> read_object(CK_FUNCTION_LIST* f,
                                                            CK_SESSION_HANDLE session,
                                                            const std::string& label,
                                                            bool private_object);

}  // namespace cps
