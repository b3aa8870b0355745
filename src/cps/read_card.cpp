/*
 * Reads a card's records in one pass: load and initialise the module, find a slot with a token,
 * open a session, read the public records and, after a login, the private ones. Cleanup rests on
 * destruction in reverse order of declaration: the session closes, the module is finalised, then
 * the library is unloaded. A failed step is returned as one of the page's short codes.
 */
#include "p11.hpp"
#include "read_card_with.hpp"

#include <cps/cps.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <utility>

namespace cps {

namespace {

support::Failure<std::string> code(const P11Failure& failure) { return support::fail(code_of(failure)); }

std::string activity_label(int i) {
  char label[32];
  std::snprintf(label, sizeof label, "CPS_ACTIVITY_%02d_PS", i);
  return label;
}

Bytes to_bytes(std::vector<unsigned char>&& v) { return Bytes(v.begin(), v.end()); }

// Ends the module's use on every path once it has been initialised.
struct Finalise {
  CK_FUNCTION_LIST* f;
  ~Finalise() {
    if (f->C_Finalize != nullptr) f->C_Finalize(nullptr);
  }
};

struct CloseSession {
  CK_FUNCTION_LIST* f;
  CK_SESSION_HANDLE session;
  ~CloseSession() {
    if (f->C_CloseSession != nullptr) f->C_CloseSession(session);
  }
};

// Reads the records once the session is open. The PIN buffer is released right after the login.
support::Result<CpsCardRaw> read_records(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE session,
                                         std::optional<SecretText>& pin) {
  CpsCardRaw card;
  auto holder = read_object(f, session, "CPS_NAME_PS", false);
  if (!holder) return code(holder.error());
  if (!holder->has_value()) return support::fail(kLectureImpossible);
  auto professional = read_object(f, session, "CPS_INFO_PS", false);
  if (!professional) return code(professional.error());
  if (!professional->has_value()) return support::fail(kLectureImpossible);
  card.holder = to_bytes(std::move(**holder));
  card.professional = to_bytes(std::move(**professional));
  if (!pin) return card;

  auto login = call(f->C_Login, session, CKU_USER, pin->data(), pin->size());
  // The buffer goes before the login result is looked at, so a refused PIN is released as well.
  // pin refers to the caller's optional, which is empty afterwards.
  pin.reset();
  if (!login) return code(login.error());
  for (int i = 1; i <= 16; ++i) {
    auto value = read_object(f, session, activity_label(i), true);
    if (!value) {
      if (f->C_Logout != nullptr) f->C_Logout(session);
      return code(value.error());
    }
    // The first missing number ends the list: with 01, 02 and 04 on the card, 04 is not returned.
    if (!value->has_value()) break;
    card.activities.push_back(to_bytes(std::move(**value)));
  }
  if (f->C_Logout != nullptr) f->C_Logout(session);
  return card;
}

}  // namespace

support::Result<CpsCardRaw> read_card(std::optional<std::string>&& pin_text, const std::string& module) {
  std::optional<SecretText> pin;
  if (pin_text) pin.emplace(*pin_text);
  return read_card_with(pin, module);
}

support::Result<CpsCardRaw> read_card_with(std::optional<SecretText>& pin, const std::string& module) {
  struct stat info {};
  // A missing file and one that dlopen refuses give the same code, the latter through Kind::Load.
  if (::stat(module.c_str(), &info) != 0) return support::fail(kCryptolibAbsente);

  auto loaded = Module::load(module);
  if (!loaded) return code(loaded.error());
  CK_FUNCTION_LIST* f = loaded->functions();

  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  if (auto st = call(f->C_Initialize, static_cast<void*>(&args)); !st) return code(st.error());
  // Declared only after C_Initialize has succeeded: a refused initialisation must not finalise a
  // module that another reading is using.
  Finalise finalise{f};

  CK_ULONG count = 0;
  if (auto st = call(f->C_GetSlotList, CK_BBOOL{CK_TRUE}, static_cast<CK_SLOT_ID*>(nullptr), &count); !st) {
    return code(st.error());
  }
  if (count == 0) return support::fail(kCarteAbsente);
  std::vector<CK_SLOT_ID> slots(count);
  if (auto st = call(f->C_GetSlotList, CK_BBOOL{CK_TRUE}, slots.data(), &count); !st) return code(st.error());
  // The card can be pulled out between the two calls, so the count is checked again before
  // slots.front() is used.
  if (count == 0) return support::fail(kCarteAbsente);

  CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
  if (auto st = call(f->C_OpenSession, slots.front(), CK_FLAGS{CKF_SERIAL_SESSION},
                     static_cast<void*>(nullptr), CK_NOTIFY{nullptr}, &session);
      !st) {
    return code(st.error());
  }
  CloseSession close{f, session};
  return read_records(f, session, pin);
}

}  // namespace cps
