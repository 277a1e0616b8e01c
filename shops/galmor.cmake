# Galmor Books, an imaginary second shop: English texts, its own hosts, key, publisher and
# CA. The tests build it beside the Trevan build and log in with it, so a shop's own path
# is always exercised. Copy this file to start a new shop (README "Building for a shop").
set(LAUNCHER_SHOP_NAME "galmor" CACHE STRING "")
set(LAUNCHER_SHOP_TITLE "Galmor Books" CACHE STRING "")
set(LAUNCHER_COMMAND_NAME "pellanor-galmor" CACHE STRING "")
set(LAUNCHER_SWITCH_HOST "switch.galmor.example" CACHE STRING "")
set(LAUNCHER_SWITCH_HOST_PATTERN "switch%d.galmor.example" CACHE STRING "")
set(LAUNCHER_LOGISTICS_HOST "https://logistics.galmor.example" CACHE STRING "")
set(LAUNCHER_UPDATE_HOST "https://update.galmor.example:8443" CACHE STRING "")
# The service's RSA modulus (`openssl rsa -pubin -in KEY.pem -noout -modulus`).
set(LAUNCHER_PUBLIC_KEY "AA93B4EF1A94DA112E355CA9DB53E31E3248368BAA00630C952F468978DCC7B12E5B515078BC7A5CD3CF02CF5692AE65AEF5019C1E8C03C476B0E628435AECBFB9412B4E11131F238C80A1927858F1C1A7BD7540F5F870969A6193A5A7E2D6BB223A27F67082183865718ED6066D7D5F55AC7DD8977B967915825DAC2EF79007" CACHE STRING "")
# The CA the installer's signer chains to: compiled in. Only the certificate is here.
set(LAUNCHER_TRUST_ANCHORS "${CMAKE_CURRENT_LIST_DIR}/galmor/installer-ca.pem" CACHE FILEPATH "")
# The login exchange's key and vector: written into the package's launcher.ini, never
# compiled in. (An imaginary shop's; a real shop keeps its profile out of the repository or
# gives these with -D.)
set(LAUNCHER_LOGIN_KEY "GalmorLoginKey16" CACHE STRING "")
set(LAUNCHER_LOGIN_IV "GalmorLoginIV-16" CACHE STRING "")
set(LAUNCHER_PUBLISHER "Galmor Books \"Installer\" Ltd" CACHE STRING "")
set(LAUNCHER_LOCALISATION_COLUMN "en" CACHE STRING "")
set(LAUNCHER_HAS_HOME_AND_FORM OFF CACHE BOOL "")
set(LAUNCHER_AUTH_LOGIN_PASSWORD ON CACHE BOOL "")
# Its artwork: the face in its colours and its logo, over the bundled skin.
set(LAUNCHER_SKIN_DIR "${CMAKE_CURRENT_LIST_DIR}/galmor/skin" CACHE PATH "")
