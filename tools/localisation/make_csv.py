#!/usr/bin/env python3
"""Writes resources/PellanorLauncher.csv, the launcher's localisation table.

The table is ";"-separated, Windows-1252 without byte-order mark, CR LF line ends, 19 fields
a row: the key, a translator comment, then one text per shop configuration. Run it from
anywhere; it writes beside this script's repository root.
"""
import os

COLUMNS = ["en", "fr", "Aldwyn", "Brisach", "Trevan", "Corvel", "Dunmore", "Esterel", "Fenwick",
           "Galmor", "Harrow", "Isenne", "Jorvik", "Kelmar", "Lindor", "Morvan", "Norrel"]
SEPARATOR = "########################"

# (key, comment, Trevan text, text of the other configurations)
# A None Trevan text means an empty cell: the Trevan build does not show that text.
ROWS = [
    (SEPARATOR, "Configuration", None, None),
    ("LANGUAGE_NAME", "variante", "PlnNet", "Pln"),
    ("LAUNCHER_AUTHMODE", "mode d'authentification", "pln", "pln"),
    ("LAUNCHER_AUTHTYPE", "type d'authentification", "loginpwd", "code"),
    ("LAUNCHER_FLOW", "pages de l'assistant", "Auth|Install", "Home|DocForm|Auth|Install"),
    (SEPARATOR, "Titre", None, None),
    ("IDS_TASKTITLE", "titre de la fenetre", "Installeur Pellanor", "Pellanor Installer"),
    (SEPARATOR, "Boutons", None, None),
    ("IDS_BUTTON_NEXT", "bouton suivant (image du skin)", "Suivant", "Next"),
    ("IDS_BUTTON_PREVIOUS", "bouton precedent (image du skin)", "Précédent", "Previous"),
    ("IDS_BUTTON_END", "bouton fin, large (image du skin)", "Terminer l'installation", "Finish the installation"),
    ("IDS_BUTTON_FINISHED", "bouton fin, etroit (image du skin)", "Terminer", "Finish"),
    ("IDS_SKIN_CAPTION", "legende du cote, en capitales (image du skin)", "ASSISTANT", "SETUP"),
    ("IDS_SKIN_SUBCAPTION", "legende du cote, sous la premiere (image du skin)", "d'installation", "wizard"),
    ("IDS_BUTTON_CLOSE", "bouton fermer, nom lu par les lecteurs d'ecran", "Fermer", "Close"),
    ("IDS_BUTTON_MINIMIZE", "bouton reduire, nom lu par les lecteurs d'ecran", "Réduire", "Minimise"),
    (SEPARATOR, "Accueil", None, None),
    ("IDS_BOLD1", "titre accueil", "Bienvenue dans Pellanor", "Welcome to Pellanor"),
    ("IDS_TEXT1", "texte accueil", "Texte à définir, ou écran à supprimer ...", "Welcome text"),
    (SEPARATOR, "Choix", None, None),
    ("IDS_TEXT2", "texte choix", None, "Choose how to sign in"),
    ("IDS_RADCODE2", "bouton code", None, "I have a code"),
    ("IDS_RADIDENT2", "bouton identifiant", None, "I have an account"),
    ("IDS_EDITTEXTCODE2", "champ code", None, "Code"),
    (SEPARATOR, "Formulaire", None, None),
    ("IDS_BOLD3", "titre formulaire", "Installation ", "Installation "),
    ("IDS_TEXT3", "texte formulaire", None, "Fill in the form below"),
    ("IDS_EDITTEXTCODE3", "champ code", None, "Code"),
    ("IDS_EDITTEXTNAME", "champ nom", None, "Last name"),
    ("IDS_EDITTEXTSURNAME", "champ prenom", None, "First name"),
    ("IDS_EDITTEXTMAIL", "champ email", None, "E-mail"),
    ("IDS_EDITTEXTLOGIN", "champ login", "Email", "E-mail"),
    ("IDS_EDITTEXTPASSWORD", "champ mot de passe", "Mot de passe", "Password"),
    (SEPARATOR, "Identification", None, None),
    ("IDS_BOLD12", "titre identification", "Installation", "Installation"),
    ("IDS_TEXT12", "texte identification",
     "Saisissez votre email et votre mot de passe dans les champs ci-dessous.",
     "Type your e-mail and password below."),
    (SEPARATOR, "Installation", None, None),
    ("IDS_BOLD4", "titre installation", "Installation en cours", "Installing"),
    ("IDS_TEXT4", "texte installation", "Veuillez patienter quelques instants", "Please wait"),
    ("IDS_RECDOCBEG", "nombre de documents puis pluriel",
     "Récupération de %d document%s en cours", "Fetching %d document%s"),
    ("IDS_RECNODOC", "aucun document", "Vous n'avez pas de document disponible sur votre compte",
     "No document on your account"),
    ("IDS_RECDOCEND", "documents recus", "Récupération du(des) document(s) terminée", "Documents fetched"),
    ("IDS_RECDOCDL_SINGLE", "pourcentage", "Document en chargement %d %% ", "Document loading %d %% "),
    ("IDS_RECDOCDL_PLURAL", "numero, nombre, pourcentage", "Document %d/%d en chargement %d %% ",
     "Document %d/%d loading %d %% "),
    ("IDS_RECUPDDL", "installation du programme", "Installation en cours", "Installing"),
    ("IDS_REQDOCRETRY", "nouvel essai", "Problème de connexion, nouvel essai en cours",
     "Connection problem, retrying"),
    ("IDS_REQDOCNOMORERETRY", "abandon", "Problèmes de connexion, abandon", "Connection problems, giving up"),
    ("IDS_INSTALLFINISHED", "fin", "L'installation est terminée", "Installation finished"),
    ("IDS_NOCONNECTION", "pas de connexion", "Problème de connexion", "Connection problem"),
    ("IDS_SERVER_ERROR", "erreur du service (5xx)",
     "Le service est momentanément indisponible. Réessayez plus tard.",
     "The service is temporarily unavailable. Please try again later."),
    ("IDS_PROXY_REFUSED", "le proxy refuse",
     "Le serveur proxy de votre réseau a refusé la connexion au service. Vérifiez vos réglages de proxy.",
     "Your network's proxy server refused the connection to the service. Check your proxy settings."),
    ("IDS_PROXY_LOGIN_NEEDED", "le proxy demande un identifiant",
     "Le serveur proxy de votre réseau demande un identifiant et un mot de passe.",
     "Your network's proxy server asks for a user name and a password."),
    ("IDS_PROXY_LOGIN", "page identifiant du proxy, %s le proxy",
     "Le serveur proxy %s demande un identifiant et un mot de passe pour accéder au service.",
     "The proxy server %s asks for a user name and a password to reach the service."),
    ("IDS_PROXY_USER", "champ identifiant du proxy", "Identifiant", "User name"),
    ("IDS_PROXY_LOGIN_REFUSED", "le proxy refuse l'identifiant",
     "Le serveur proxy a refusé cet identifiant ou ce mot de passe.",
     "The proxy server refused this user name or password."),
    ("IDS_CONNECTING", "attente du service", "Connexion au service en cours…", "Connecting to the service…"),
    ("IDS_DOWNLOADING", "telechargement, pourcentage",
     "Téléchargement du programme d'installation : %d %%", "Downloading the installer: %d %%"),
    ("IDS_CONFIRM_QUIT", "fermeture pendant l'installation",
     "L'installation est en cours. Voulez-vous vraiment l'interrompre ?",
     "The installation is in progress. Do you really want to stop it?"),
    ("IDS_CONFIRM_YES", "bouton oui", "Oui", "Yes"),
    ("IDS_CONFIRM_NO", "bouton non", "Non", "No"),
    ("IDS_INSTALL_FAILED", "titre echec installation", "L'installation n'a pas pu aboutir",
     "The installation could not be completed"),
    (SEPARATOR, "Fin", None, None),
    ("IDS_TEXT5", "texte fin", "L'installation est terminée", "Installation finished"),
    ("IDS_RADCODE5", "bouton fin", None, "Open my documents"),
    (SEPARATOR, "Erreurs", None, None),
    ("IDS_ERRORKEY", "email invalide", "email incorrect", "Invalid e-mail"),
    ("IDS_ERROR_LOGIN", "login inconnu", "Pas de compte correspondant à ce login", "No account for this login"),
    ("IDS_ERROR_PWD", "mot de passe refuse", "Mot de passe incorrect", "Wrong password"),
    ("IDS_ERROR_LG:PWD", "identification refusee",
     "Erreur d'identification : login ou mot de passe incorrect", "Wrong login or password"),
    ("IDS_ERROR_DOWNLOAD", "telechargement impossible",
     "Le programme d'installation n'a pas pu être téléchargé. Vérifiez votre connexion puis réessayez.",
     "The installer could not be downloaded. Check your connection and try again."),
    ("IDS_ERROR_SIGNATURE", "signature refusee",
     "Le programme d'installation reçu n'est pas authentique : il n'a pas été lancé.",
     "The installer received is not genuine: it was not started."),
    ("IDS_ERROR_START", "lancement impossible",
     "Le programme d'installation n'a pas pu être lancé.", "The installer could not be started."),
    ("IDS_INSTALLER_STOPPED", "installeur arrete avant la fin (code de sortie)",
     "Le programme d'installation s'est arrêté avant la fin (code %d).",
     "The installer stopped before the end (code %d)."),
]
FILLER_ROWS = 4  # rows of empty fields that close the table


def cell(text):
    if any(c in text for c in ';"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def row(fields):
    assert len(fields) == 2 + len(COLUMNS)
    return ";".join(cell(f) for f in fields) + "\r\n"


def main():
    assert len(COLUMNS) == 17
    out = [row(["identifiant", "Commentaire"] + COLUMNS)]
    for key, comment, trevan, other in ROWS:
        if key == "LANGUAGE_NAME":  # one variant name per configuration
            texts = [trevan if c == "Trevan" else other + c for c in COLUMNS]
        else:
            texts = [(trevan if c == "Trevan" else other) or "" for c in COLUMNS]
        out.append(row([key, comment] + texts))
    out += [";" * (1 + len(COLUMNS)) + "\r\n"] * FILLER_ROWS
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "resources", "PellanorLauncher.csv"), "wb") as f:
        f.write("".join(out).encode("cp1252"))


if __name__ == "__main__":
    main()
