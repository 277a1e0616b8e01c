# The Trevan shop's build (the bundled profile): every value a shop's build takes.
# A profile is a CMake file of set(... CACHE ...) lines; see "Building for a shop" in
# README.md. A -D of the same name on the cmake command line overrides a value.
set(LAUNCHER_SHOP_NAME "trevan" CACHE STRING "")
set(LAUNCHER_SHOP_TITLE "Trevan" CACHE STRING "")
# The command, program folder, package and window class: Trevan's keeps the name its
# installed machines already have.
set(LAUNCHER_COMMAND_NAME "pellanor-launcher" CACHE STRING "")
set(LAUNCHER_SWITCH_HOST "switch.pellanor.example" CACHE STRING "")
set(LAUNCHER_SWITCH_HOST_PATTERN "switch%d.pellanor.example" CACHE STRING "")
set(LAUNCHER_LOGISTICS_HOST "logistics.pellanor.example" CACHE STRING "")
set(LAUNCHER_UPDATE_HOST "update.pellanor.example" CACHE STRING "")
# The service's key and the installer's CA are the shop's to give: a package without them
# could not log in, so `make package` refuses it unless LAUNCHER_DEVELOPER_PACKAGE is ON.
set(LAUNCHER_PUBLIC_KEY "" CACHE STRING "")
set(LAUNCHER_TRUST_ANCHORS "" CACHE FILEPATH "")
# The login exchange's key and vector (16 characters each), written into the package's
# launcher.ini; none here: the administrator's launcher.ini gives them.
set(LAUNCHER_LOGIN_KEY "" CACHE STRING "")
set(LAUNCHER_LOGIN_IV "" CACHE STRING "")
set(LAUNCHER_PUBLISHER "Pellanor Installer" CACHE STRING "")
set(LAUNCHER_LOCALISATION_COLUMN "Trevan" CACHE STRING "")
set(LAUNCHER_HAS_HOME_AND_FORM OFF CACHE BOOL "")
set(LAUNCHER_AUTH_LOGIN_PASSWORD ON CACHE BOOL "")
# The bundled skin (resources/skin) as it is.
set(LAUNCHER_SKIN_DIR "" CACHE PATH "")
