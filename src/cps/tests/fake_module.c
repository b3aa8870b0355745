/* A tiny PKCS#11 module for the card reader's tests: it answers the codes that a software token
 * cannot produce (no card, card pulled out, PIN locked, failing calls) and writes every call it
 * receives to the file named by FAKE_P11_TRACE, one line each. FAKE_P11_SCENARIO picks the
 * behaviour; the default is a card with a holder, a professional record and 17 activities (so a
 * test can see that the 17th is never asked for). */
#include <p11-kit/pkcs11.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Lives as long as the library stays loaded. A second C_Initialize without a C_Finalize in between
   is answered with CKR_CRYPTOKI_ALREADY_INITIALIZED. */
static int initialised;
/* Set by a correct PIN and cleared by C_Logout; handle_of finds activities only while it is set. */
static int logged_in;
/* State of the one current search, written by fake_find_init and read by fake_find and handle_of.
   The session handle plays no part. */
static char search_label[64];
/* 0 or 1 from the template's CKA_PRIVATE, or -1 when the template did not give it. */
static int search_private;
/* A flag in most scenarios, but the number of matches already handed out in "two-holders". */
static int search_done;

/* Read again at each call, so a test can change the scenario without reloading the module. */
static const char* scenario(void) {
  const char* s = getenv("FAKE_P11_SCENARIO");
  return s ? s : "ok";
}
static int is(const char* name) { return strcmp(scenario(), name) == 0; }

/* The format must take a string first and then, if it wants it, an unsigned long. That is why
   formats without text still hold a %s, filled with "". The file is closed after each line, so a
   test can read it at once. */
static void trace(const char* fmt, const char* a, unsigned long b) {
  const char* path = getenv("FAKE_P11_TRACE");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, fmt, a, b);
  fputc('\n', f);
  fclose(f);
}

static CK_RV fake_initialize(void* args) {
  CK_C_INITIALIZE_ARGS* a = args;
  /* Traced before any failure is chosen, so refused calls show up too. Null arguments are written
     as flags=0. */
  trace("C_Initialize%s flags=%lu", "", a ? a->flags : 0);
  if (is("init-fails")) return CKR_GENERAL_ERROR;
  if (initialised) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  initialised = 1;
  return CKR_OK;
}
static CK_RV fake_finalize(void* reserved) {
  (void)reserved;
  trace("C_Finalize%s", "", 0);
  initialised = 0;
  return CKR_OK;
}
static CK_RV fake_get_slot_list(CK_BBOOL present, CK_SLOT_ID* list, CK_ULONG* count) {
  trace("C_GetSlotList%s present=%lu", "", present);
  /* An empty reader is a success with a count of zero, not an error code. */
  if (is("no-token")) {
    *count = 0;
    return CKR_OK;
  }
  /* With a null list only the count is answered. Otherwise *count is the caller's capacity on
     entry and must have room for both slots. */
  if (list) {
    if (*count < 2) return CKR_BUFFER_TOO_SMALL;
    list[0] = 7;
    list[1] = 9;
  }
  *count = 2;
  return CKR_OK;
}
static CK_RV fake_open_session(CK_SLOT_ID slot, CK_FLAGS flags, void* app, CK_NOTIFY notify,
                               CK_SESSION_HANDLE* session) {
  (void)app;
  (void)notify;
  /* Two lines for one call, so that a test can check the slot and the flags separately. */
  trace("C_OpenSession%s slot=%lu", "", slot);
  trace("C_OpenSession%s flags=%lu", "", flags);
  if (is("token-not-present")) return CKR_TOKEN_NOT_PRESENT;
  *session = 42;
  return CKR_OK;
}
static CK_RV fake_close_session(CK_SESSION_HANDLE session) {
  trace("C_CloseSession%s %lu", "", session);
  return CKR_OK;
}
static CK_RV fake_login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin,
                        CK_ULONG len) {
  (void)session;
  /* The PIN comes with a length and no terminator. At most 63 bytes are copied into the zeroed
     buffer, so the text always ends with a zero. */
  char text[64] = {0};
  memcpy(text, pin, len < sizeof text - 1 ? len : sizeof text - 1);
  trace("C_Login pin=%s user=%lu", text, user);
  /* Comes before the comparison, so even the right PIN is refused as locked. */
  if (is("pin-locked")) return CKR_PIN_LOCKED;
  if (strcmp(text, "1234") != 0) return CKR_PIN_INCORRECT;
  logged_in = 1;
  return CKR_OK;
}
static CK_RV fake_logout(CK_SESSION_HANDLE session) {
  (void)session;
  trace("C_Logout%s", "", 0);
  logged_in = 0;
  return CKR_OK;
}
static CK_RV fake_find_init(CK_SESSION_HANDLE session, CK_ATTRIBUTE* tmpl, CK_ULONG n) {
  (void)session;
  search_label[0] = 0;
  search_private = -1;
  search_done = 0;
  for (CK_ULONG i = 0; i < n; i++) {
    /* The strict comparison leaves room for the final zero. A label of 64 bytes or more leaves
       search_label empty, which matches no object. */
    if (tmpl[i].type == CKA_LABEL && tmpl[i].ulValueLen < sizeof search_label) {
      memcpy(search_label, tmpl[i].pValue, tmpl[i].ulValueLen);
      search_label[tmpl[i].ulValueLen] = 0;
    }
    if (tmpl[i].type == CKA_PRIVATE) search_private = *(CK_BBOOL*)tmpl[i].pValue;
  }
  /* A missing CKA_PRIVATE (-1) is written as the largest unsigned long. */
  trace("C_FindObjectsInit %s private=%lu", search_label, (unsigned long)search_private);
  /* The card vanishes at the professional record, when the session is already open and has to be
     closed. */
  if (is("removed") && strcmp(search_label, "CPS_INFO_PS") == 0) return CKR_DEVICE_REMOVED;
  return CKR_OK;
}
/* Object handles: 1 holder, 2 professional, 100 + i activity i. */
static CK_OBJECT_HANDLE handle_of(const char* label) {
  /* The two records are found only by a search that asks for public objects. */
  if (strcmp(label, "CPS_NAME_PS") == 0 && search_private == 0) return 1;
  if (strcmp(label, "CPS_INFO_PS") == 0 && search_private == 0) return 2;
  int i;
  /* Activities need a search for private objects and a login. "CPS_ACTIVITY_03_PS" gives i = 3 and
     handle 103. */
  if (sscanf(label, "CPS_ACTIVITY_%2d_PS", &i) == 1 && search_private == 1 && logged_in) {
    return (CK_OBJECT_HANDLE)(100 + i);
  }
  /* 0 is not a valid handle in PKCS#11, so it can stand for no match. */
  return 0;
}
static CK_RV fake_find(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* out, CK_ULONG max,
                       CK_ULONG* count) {
  (void)session;
  *count = 0;
  /* Activity 1 can still be read and the failure comes at the second, while the user is logged in. */
  if (is("activity-error") && strcmp(search_label, "CPS_ACTIVITY_02_PS") == 0) {
    return CKR_DEVICE_ERROR;
  }
  if (is("two-holders") && strcmp(search_label, "CPS_NAME_PS") == 0) {
    /* Two matches, handed out one per call: 50 first, then 1. */
    if (search_done >= 2 || max == 0) return CKR_OK;
    out[0] = search_done == 0 ? 50 : 1;
    *count = 1;
    search_done++;
    return CKR_OK;
  }
  /* One match at most: the next call of the same search succeeds with a count of zero, which ends
     it. */
  if (search_done || max == 0) return CKR_OK;
  search_done = 1;
  CK_OBJECT_HANDLE h = handle_of(search_label);
  if (h) {
    out[0] = h;
    *count = 1;
  }
  return CKR_OK;
}
static CK_RV fake_find_final(CK_SESSION_HANDLE session) {
  (void)session;
  return CKR_OK;
}
static CK_RV fake_get_attribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                CK_ATTRIBUTE* tmpl, CK_ULONG n) {
  (void)session;
  if (n != 1 || tmpl[0].type != CKA_VALUE) return CKR_ARGUMENTS_BAD;
  /* The first byte tells a test which object was read. The 0 and 255 would be damaged by code that
     treated the value as text. */
  unsigned char value[3] = {(unsigned char)object, 0, 255};
  if (is("value-unavailable") && object == 2) {
    tmpl[0].ulValueLen = CK_UNAVAILABLE_INFORMATION;
    return CKR_OK;
  }
  /* The usual two steps: a call with a null pointer answers the length, a second one with a buffer
     gets the bytes. */
  if (tmpl[0].pValue == NULL) {
    tmpl[0].ulValueLen = sizeof value;
    return CKR_OK;
  }
  if (tmpl[0].ulValueLen < sizeof value) return CKR_BUFFER_TOO_SMALL;
  memcpy(tmpl[0].pValue, value, sizeof value);
  tmpl[0].ulValueLen = sizeof value;
  return CKR_OK;
}

static CK_FUNCTION_LIST functions;

/* Runs each time an entry point is called, so the table follows the current scenario. Functions
   not set here stay null, as the table is static. */
static CK_RV fill(CK_FUNCTION_LIST** list) {
  if (is("list-fails")) return CKR_HOST_MEMORY;
  functions.version.major = 2;
  functions.version.minor = 40;
  functions.C_Initialize = fake_initialize;
  functions.C_Finalize = fake_finalize;
  functions.C_GetSlotList = fake_get_slot_list;
  functions.C_OpenSession = is("no-open-session") ? NULL : fake_open_session;
  functions.C_CloseSession = fake_close_session;
  functions.C_Login = fake_login;
  functions.C_Logout = fake_logout;
  functions.C_FindObjectsInit = fake_find_init;
  functions.C_FindObjects = fake_find;
  functions.C_FindObjectsFinal = fake_find_final;
  functions.C_GetAttributeValue = fake_get_attribute;
  *list = &functions;
  return CKR_OK;
}

#if defined(FAKE_WITH_INTERFACE)
/* The 3.0 entry point alone, as a newer middleware may offer it. */
struct interface30 {
  CK_UTF8CHAR* name;
  void* functions;
  CK_FLAGS flags;
};
/* Static because the caller goes on using the pointer after C_GetInterface has returned. */
static struct interface30 iface;
CK_RV C_GetInterface(CK_UTF8CHAR* name, CK_VERSION* version, struct interface30** out, CK_FLAGS flags) {
  (void)version;
  (void)flags;
  /* A null name is legal here, but printing it with %s would be undefined. */
  trace("C_GetInterface %s", name ? (const char*)name : "(null)", 0);
  CK_FUNCTION_LIST* list = NULL;
  CK_RV rv = fill(&list);
  if (rv != CKR_OK) return rv;
  iface.name = (CK_UTF8CHAR*)"PKCS 11";
  iface.functions = list;
  *out = &iface;
  return CKR_OK;
}
#elif !defined(FAKE_NO_ENTRY)
/* Left out when FAKE_WITH_INTERFACE is defined, so that build can only be entered through
   C_GetInterface. With FAKE_NO_ENTRY alone the library has neither entry point. */
CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  trace("C_GetFunctionList%s", "", 0);
  return fill(list);
}
#endif
