// The page set-ups: each shows, hides, places and enables the dialog's controls, creating
// them on first use, and sets the title and body text that the paint handler draws. They
// work on the dialog's page state, which keeps the design's member names (the login step
// sets part of it too).
#pragma once

#include <string>

#include "app/dialog_controls.h"
#include "app/dialog_types.h"

class CLauncher2Dlg;

// The red message line under the login fields, above the page buttons.
inline const CRect kLoginMessageRect(175, 260, 575, 300);

class WizardPages {
 public:
  explicit WizardPages(CLauncher2Dlg& dialog) : d_(dialog) {}

  void SetupHomePage();
  // The form page: the access-code radio and its field, the name and mail fields.
  void SetupFormPage();
  // The access-key page, after a successful access request.
  void SetupCodePage();
  void SetupLoginPage();
  // The Install page, or its error form after an unknown login or a wrong password.
  void SetupInstallPage();
  // The proxy's login page: the login page's two fields ask for the user name and the
  // password of proxy (refused: the one given before was refused).
  void SetupProxyLoginPage(const std::string& proxy, bool refused);

 private:
  void CreateInputField(int id, const CRect& rect, EditKind kind);
  void CreateRadio(int id, const CRect& rect, const char* textKey);

  CLauncher2Dlg& d_;
};
