// Preferences given to Thunderbird to make the fixture profile: one account per case the import
// must handle. Thunderbird writes them back, with its own, into prefs.js.
user_pref("mail.accountmanager.accounts", "account1,account2,account3,account4,account5,account6,account7");
user_pref("mail.accountmanager.localfoldersserver", "server7");
user_pref("mail.smtpservers", "smtp1,smtp2,smtp3,smtp4");
user_pref("mail.smtp.defaultserver", "smtp1");

// 1. IMAP without encryption and SMTP on 25: taken over with TLS and the default ports.
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.server.server1.type", "imap");
user_pref("mail.server.server1.hostname", "imap.cabinet-ancien.fr");
user_pref("mail.server.server1.port", 143);
user_pref("mail.server.server1.socketType", 0);
user_pref("mail.server.server1.userName", "secretariat");
user_pref("mail.server.server1.name", "Cabinet (ancien)");
user_pref("mail.identity.id1.fullName", "Secrétariat du cabinet");
user_pref("mail.identity.id1.useremail", "secretariat@cabinet-ancien.fr");
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.identity.id1.reply_to", "accueil@cabinet-ancien.fr");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.cabinet-ancien.fr");
user_pref("mail.smtpserver.smtp1.port", 25);
user_pref("mail.smtpserver.smtp1.try_ssl", 0);

// 2. IMAP over SSL/TLS 993 and SMTP 465: kept.
user_pref("mail.account.account2.server", "server2");
user_pref("mail.account.account2.identities", "id2");
user_pref("mail.server.server2.type", "imap");
user_pref("mail.server.server2.hostname", "imap.exemple-sante.fr");
user_pref("mail.server.server2.port", 993);
user_pref("mail.server.server2.socketType", 3);
user_pref("mail.server.server2.userName", "jean.martin@exemple-sante.fr");
user_pref("mail.server.server2.name", "Exemple Santé");
user_pref("mail.identity.id2.fullName", "Dr \"Jo\" Élodie Lefèvre");
user_pref("mail.identity.id2.useremail", "jean.martin@exemple-sante.fr");
user_pref("mail.identity.id2.smtpServer", "smtp2");
user_pref("mail.smtpserver.smtp2.hostname", "smtp.exemple-sante.fr");
user_pref("mail.smtpserver.smtp2.port", 465);
user_pref("mail.smtpserver.smtp2.try_ssl", 3);

// 3. POP3 with STARTTLS on 110 and SMTP STARTTLS on 587: kept.
user_pref("mail.account.account3.server", "server3");
user_pref("mail.account.account3.identities", "id3");
user_pref("mail.server.server3.type", "pop3");
user_pref("mail.server.server3.hostname", "pop.fournisseur-local.fr");
user_pref("mail.server.server3.port", 110);
user_pref("mail.server.server3.socketType", 2);
user_pref("mail.server.server3.userName", "martin.pop");
user_pref("mail.identity.id3.fullName", "Martin POP");
user_pref("mail.identity.id3.useremail", "martin@fournisseur-local.fr");
user_pref("mail.identity.id3.smtpServer", "smtp3");
user_pref("mail.smtpserver.smtp3.hostname", "smtp.fournisseur-local.fr");
user_pref("mail.smtpserver.smtp3.port", 587);
user_pref("mail.smtpserver.smtp3.try_ssl", 2);

// 4. IMAP over SSL/TLS but SMTP with STARTTLS: the two disagree, so both become implicit TLS.
user_pref("mail.account.account4.server", "server4");
user_pref("mail.account.account4.identities", "id4");
user_pref("mail.server.server4.type", "imap");
user_pref("mail.server.server4.hostname", "imap.melange.fr");
user_pref("mail.server.server4.port", 993);
user_pref("mail.server.server4.socketType", 3);
user_pref("mail.identity.id4.fullName", "Mélange");
user_pref("mail.identity.id4.useremail", "contact@melange.fr");
user_pref("mail.identity.id4.smtpServer", "smtp4");
user_pref("mail.smtpserver.smtp4.hostname", "smtp.melange.fr");
user_pref("mail.smtpserver.smtp4.port", 587);
user_pref("mail.smtpserver.smtp4.try_ssl", 2);

// 5. A news account: listed, not taken over.
user_pref("mail.account.account5.server", "server5");
user_pref("mail.account.account5.identities", "id5");
user_pref("mail.server.server5.type", "nntp");
user_pref("mail.server.server5.hostname", "news.exemple.org");
user_pref("mail.server.server5.port", 119);
user_pref("mail.identity.id5.fullName", "Lecteur de forums");
user_pref("mail.identity.id5.useremail", "lecteur@exemple.org");

// 6. IMAP without a server name: incomplete.
user_pref("mail.account.account6.server", "server6");
user_pref("mail.account.account6.identities", "id6");
user_pref("mail.server.server6.type", "imap");
user_pref("mail.server.server6.name", "Sans serveur");
user_pref("mail.identity.id6.useremail", "sans.serveur@exemple.fr");

// 7. Local Folders.
user_pref("mail.account.account7.server", "server7");
user_pref("mail.server.server7.type", "none");
user_pref("mail.server.server7.hostname", "Local Folders");
user_pref("mail.server.server7.name", "Dossiers locaux");
user_pref("mail.server.server7.directory-rel", "[ProfD]Mail/Local Folders");

// An LDAP address book beside the personal one and the collected addresses.
user_pref("ldap_2.servers.annuaire.description", "Annuaire du GHT");
user_pref("ldap_2.servers.annuaire.filename", "ldap.sqlite");
user_pref("ldap_2.servers.annuaire.uri", "ldap://annuaire.ght.example:389/ou=people,dc=ght,dc=example??sub?(objectclass=*)");
