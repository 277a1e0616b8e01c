// The texts the Trevan build shows, read from the table compiled into the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/localisation_table.h"
#include "platform/resource.h"

namespace {

// The expected texts are written in UTF-8 here for readability and compared as the
// Windows-1252 bytes the table holds (all of them are in the Latin-1 range).
std::string ToWindows1252(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
    if (p[0] == 0xE2 && p[1] == 0x80 && p[2] == 0xA6) {  // the ellipsis, 0x85 in Windows-1252
      out += '\x85';
      p += 2;
    } else if (*p >= 0xC2 && *p <= 0xC3 && p[1]) {
      out += static_cast<char>(((*p & 0x1F) << 6) | (p[1] & 0x3F));
      ++p;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

TEST(TrevanTexts, EveryKeyGivesItsText) {
  struct Case {
    const char* key;
    const char* text;  // "" for empty cells and for keys without a row
  };
  const Case cases[] = {
      {"IDS_TASKTITLE", "Installeur Pellanor"},
      {"IDS_BOLD1", "Bienvenue dans Pellanor"},
      {"IDS_TEXT1", "Texte à définir, ou écran à supprimer ..."},
      {"IDS_BOLD2", ""},
      {"IDS_TEXT2", ""},
      {"IDS_RADCODE2", ""},
      {"IDS_RADIDENT2", ""},
      {"IDS_EDITTEXTCODE2", ""},
      {"IDS_EDITTEXTCODE3", ""},
      {"IDS_EDITTEXTNAME", ""},
      {"IDS_EDITTEXTSURNAME", ""},
      {"IDS_EDITTEXTMAIL", ""},
      {"IDS_BOLD3", "Installation "},
      {"IDS_TEXT3", ""},
      {"IDS_EDITTEXTLOGIN", "Email"},
      {"IDS_EDITTEXTPASSWORD", "Mot de passe"},
      {"IDS_BOLD12", "Installation"},
      {"IDS_TEXT12", "Saisissez votre email et votre mot de passe dans les champs ci-dessous."},
      {"IDS_BOLD4", "Installation en cours"},
      {"IDS_TEXT4", "Veuillez patienter quelques instants"},
      {"ids_text4", "Veuillez patienter quelques instants"},
      {"IDS_ERRORKEY", "email incorrect"},
      {"IDS_ERROR_LOGIN", "Pas de compte correspondant à ce login"},
      {"IDS_ERROR_PWD", "Mot de passe incorrect"},
      {"IDS_ERROR_LG:PWD", "Erreur d'identification : login ou mot de passe incorrect"},
      {"IDS_RECDOCBEG", "Récupération de %d document%s en cours"},
      {"IDS_RECNODOC", "Vous n'avez pas de document disponible sur votre compte"},
      {"IDS_RECDOCEND", "Récupération du(des) document(s) terminée"},
      {"IDS_RECDOCDL_SINGLE", "Document en chargement %d %% "},
      {"IDS_RECDOCDL_PLURAL", "Document %d/%d en chargement %d %% "},
      {"IDS_RECUPDDL", "Installation en cours"},
      {"IDS_REQDOCRETRY", "Problème de connexion, nouvel essai en cours"},
      {"IDS_REQDOCNOMORERETRY", "Problèmes de connexion, abandon"},
      {"IDS_REQENCRYPTRETRY", ""},
      {"IDS_REQENCRYPTNOMORERETRY", ""},
      {"IDS_INSTALLFINISHED", "L'installation est terminée"},
      {"IDS_TEXT5", "L'installation est terminée"},
      {"IDS_RADCODE5", ""},
      {"IDS_NOCONNECTION", "Problème de connexion"},
      {"IDS_SERVER_ERROR", "Le service est momentanément indisponible. Réessayez plus tard."},
      {"IDS_PROXY_REFUSED",
       "Le serveur proxy de votre réseau a refusé la connexion au service. Vérifiez vos réglages de proxy."},
      {"IDS_PROXY_LOGIN_NEEDED", "Le serveur proxy de votre réseau demande un identifiant et un mot de passe."},
      {"IDS_PROXY_LOGIN", "Le serveur proxy %s demande un identifiant et un mot de passe pour accéder au service."},
      {"IDS_PROXY_USER", "Identifiant"},
      {"IDS_PROXY_LOGIN_REFUSED", "Le serveur proxy a refusé cet identifiant ou ce mot de passe."},
      {"IDS_CONNECTING", "Connexion au service en cours…"},
      {"IDS_DOWNLOADING", "Téléchargement du programme d'installation : %d %%"},
      {"IDS_CONFIRM_QUIT", "L'installation est en cours. Voulez-vous vraiment l'interrompre ?"},
      {"IDS_INSTALL_FAILED", "L'installation n'a pas pu aboutir"},
      {"IDS_CONFIRM_YES", "Oui"},
      {"IDS_CONFIRM_NO", "Non"},
      {"IDS_LICENSEFILE", ""},
      {"IDS_ERROR_DOWNLOAD",
       "Le programme d'installation n'a pas pu être téléchargé. Vérifiez votre connexion puis réessayez."},
      {"IDS_ERROR_SIGNATURE", "Le programme d'installation reçu n'est pas authentique : il n'a pas été lancé."},
      {"IDS_ERROR_START", "Le programme d'installation n'a pas pu être lancé."},
      {"LANGUAGE_NAME", "PlnNet"},
      {"LAUNCHER_AUTHMODE", "pln"},
      {"LAUNCHER_AUTHTYPE", "loginpwd"},
      {"LAUNCHER_FLOW", "Auth|Install"},
      {"########################", ""},
  };
  TheLocalisationTable().Load("PellanorLauncher", "Trevan", true, 110);
  for (const Case& c : cases) EXPECT_EQ(Tr(c.key), ToWindows1252(c.text)) << c.key;
  EXPECT_STREQ(TheLocalisationTable().ColumnName(), "Trevan");
  TheLocalisationTable().Clear();
  EXPECT_STREQ(Tr("IDS_TASKTITLE"), "");
}

TEST(TrevanTexts, OtherConfigurationsUseTheirOwnFlow) {
  // A table of its own leaves the shared one untouched, and Lookup asks it directly instead of
  // going through Tr.
  LocalisationTable t;
  t.Load("PellanorLauncher", "en", true, 110);
  EXPECT_STREQ(t.Lookup("LAUNCHER_FLOW"), "Home|DocForm|Auth|Install");
  EXPECT_STREQ(t.Lookup("LAUNCHER_AUTHTYPE"), "code");
}

TEST(TrevanTexts, WizardTextsAddedLaterExistInEveryColumn) {
  const char* columns[] = {"en",     "fr",     "Aldwyn", "Brisach", "Trevan", "Corvel",
                           "Dunmore", "Esterel", "Fenwick", "Galmor", "Harrow", "Isenne",
                           "Jorvik", "Kelmar", "Lindor", "Morvan", "Norrel"};
  for (const char* column : columns) {
    LocalisationTable t;
    t.Load("PellanorLauncher", column, true, 110);
    // Without this check a load that ended up on another column could still give non-empty texts,
    // and the loop below would pass for the wrong column.
    ASSERT_STREQ(t.ColumnName(), column);
    for (const char* key : {"IDS_DOWNLOADING", "IDS_CONFIRM_QUIT", "IDS_INSTALL_FAILED", "IDS_CONFIRM_YES",
                            "IDS_CONFIRM_NO"})
      EXPECT_STRNE(t.Lookup(key), "") << column << " " << key;
    // The text serves as a printf format: %d takes the percentage and %% prints one percent sign,
    // so 42 shows as "42 %". A translation that loses either part would show a wrong progress
    // line.
    EXPECT_NE(std::string(t.Lookup("IDS_DOWNLOADING")).find("%d %%"), std::string::npos) << column;
  }
}

TEST(TrevanTexts, TableFileShape) {
  ResourceBytes bytes = FindResource("CSV", 110);
  ASSERT_TRUE(bytes);
  const std::string csv(reinterpret_cast<const char*>(bytes.data), bytes.size);
  // The two names of 11 letters and their two semicolons make the 24 characters compared.
  ASSERT_EQ(csv.compare(0, 24, "identifiant;Commentaire;"), 0);  // also: no byte-order mark
  EXPECT_NE(csv.find("\xE9"), std::string::npos);                 // accents as single bytes
  EXPECT_EQ(csv.find("\xC3"), std::string::npos);                 // not UTF-8
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < csv.size()) {
    size_t end = csv.find("\r\n", pos);
    // This must stop the test: npos + 2 wraps round to 1, so going on would start again near the
    // beginning of the file and never end.
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(csv.substr(pos, end - pos));
    pos = end + 2;
  }
  ASSERT_GT(lines.size(), 3u);
  std::vector<std::string> header;
  // The field is stored before the test for the end, so the last one, which has no semicolon after
  // it, is kept too: "a;b" gives two fields. With semi at npos, substr runs to the end of the
  // line.
  for (size_t start = 0;;) {
    size_t semi = lines[0].find(';', start);
    header.push_back(lines[0].substr(start, semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  // Two leading columns, the key and the comment, plus the 17 configurations listed in the test
  // above.
  ASSERT_EQ(header.size(), 19u);
  int trevan = 0;
  for (const std::string& name : header) trevan += name == "Trevan";
  // Exactly one match, since a column is chosen by its name and a second one of the same name
  // would be ambiguous.
  EXPECT_EQ(trevan, 1);
  size_t fillers = 0;
  for (const std::string& line : lines) {
    // The lines were cut at CR LF, so a line feed still found here stands without its carriage
    // return.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('"'), std::string::npos) << line;  // so ";" counts fields
    size_t semicolons = 0;
    for (char c : line) semicolons += c == ';';
    EXPECT_EQ(semicolons, 18u) << line;
    // 18 semicolons with nothing between them are a row whose 19 fields are all empty. Such rows
    // must occur at least twice, and one must close the file.
    if (line == std::string(18, ';')) ++fillers;
  }
  EXPECT_GE(fillers, 2u);
  EXPECT_EQ(lines.back(), std::string(18, ';'));
}

}  // namespace
