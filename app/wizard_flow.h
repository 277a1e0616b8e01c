// The two build constants that fix the wizard's page flow, and the flow record the dialog
// follows (its defaults are the constants, so another flow can be exercised without a
// second build).
#pragma once

#include "build_config.h"

// The flow starts with a Home page and a form page ("Home|DocForm|Auth|Install"); without
// it the flow is "Auth|Install".
inline constexpr bool HAS_HOME_AND_FORM = LAUNCHER_HAS_HOME_AND_FORM;
// Login and password ("loginpwd"); false means an access code ("code").
inline constexpr bool AUTH_LOGIN_PASSWORD = LAUNCHER_AUTH_LOGIN_PASSWORD;

struct WizardFlow {
  bool hasHomeAndForm = HAS_HOME_AND_FORM;
  bool authLoginPassword = AUTH_LOGIN_PASSWORD;
};
