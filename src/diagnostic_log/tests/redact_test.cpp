/*
 * Runs redact_line over a table of inputs with their exact expected outputs, then log_line on one
 * fixed instant. The table covers web addresses first, then e-mail addresses, then bytes that are
 * not UTF-8. Cases that come back unchanged matter as much as the redacted ones: they pin where an
 * address begins, where it ends and which hosts are exempt.
 */
#include <gtest/gtest.h>

#include "diagnostic_log/diagnostic_log.hpp"

namespace {

struct Case {
  const char* in;
  const char* out;
};

const Case kCases[] = {
    // Web addresses.
    {"GET https://mail.exemple.fr/api/v1?token=abc#frag suite", "GET https://<hôte>/api/v1?<…> suite"},
    {"https://a.fr/p#section fin", "https://<hôte>/p#<…> fin"},
    {"https://a.fr/p?x=1#y fin", "https://<hôte>/p?<…> fin"},
    {"https://a.fr:8443", "https://<hôte>"},
    {"http://user:pw@127.0.0.1:8080/x", "http://<hôte>/x"},
    {"http://localhost:3000/a?b=1#c", "http://localhost:3000/a?b=1#c"},
    {"http://[::1]:7845/p?q=2", "http://[::1]:7845/p?q=2"},
    {"http://127.0.0.1:7846/auth/callback?code=x", "http://127.0.0.1:7846/auth/callback?code=x"},
    {"http://LOCALHOST/a", "http://<hôte>/a"},
    {"http://127.0.0.1/x https://b.fr/y", "http://127.0.0.1/x https://<hôte>/y"},
    {"imap://jean@mail.fr:993/INBOX", "imap://<hôte>/INBOX"},
    {"url=\"https://a.fr/p?q=1\" fin", "url=\"https://<hôte>/p?<…>\" fin"},
    {"«https://a.fr/x»", "«https://<hôte>/x»"},
    {"(https://a.fr)", "(https://<hôte>)"},
    {"https://a.fr\u00a0suite", "https://<hôte>\u00a0suite"},
    {"https://a.fr/p?q\u2003reste", "https://<hôte>/p?<…>\u2003reste"},
    {"://hote/x", "://hote/x"},
    {"voir ://hote/x", "voir ://hote/x"},
    {"https:// hote", "https:// hote"},
    {"https:///chemin", "https:///chemin"},
    {"pas d'adresse", "pas d'adresse"},
    {"", ""},
    // E-mail addresses.
    {"écrire à jean.dupont@exemple.fr.", "écrire à <adresse>."},
    {"root@localhost", "root@localhost"},
    {"@exemple.fr", "@exemple.fr"},
    {"a@.fr", "a@.fr"},
    {"a@b.fr..", "<adresse>.."},
    {"élodie@exemple.fr", "é<adresse>"},
    {"a@exé.fr", "a@exé.fr"},
    {"a@ex.frança", "<adresse>ça"},
    {"de a@b.fr vers https://x.y/z?k et c@d.org", "de <adresse> vers https://<hôte>/z?<…> et <adresse>"},
    {"x@y.fr@z.fr", "<adresse>@z.fr"},
    // Bytes that are not UTF-8 pass through.
    {"\xff https://a.fr/\xfe?q", "\xff https://<hôte>/\xfe?<…>"},
};

TEST(RedactLine, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(diagnostic_log::redact_line(c.in), c.out) << "input: " << c.in;
  }
}

TEST(RedactLine, LogLineStampsAndRedacts) {
  // The instant is fixed, so the expected stamp does not depend on the clock.
  const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1797391982));
  EXPECT_EQ(diagnostic_log::log_line(t, "envoi à a@b.fr"), "2026-12-16T03:33:02Z envoi à <adresse>");
}

}  // namespace
