// What the installer's named messages do to the Install page: its title, its progress bar,
// the End and Previous buttons, and the page number Previous follows. Each message has its
// step; they work on the dialog's page state, as the page set-ups do (app/wizard_pages.h).
#pragma once

#include "app/dialog_types.h"

class CLauncher2Dlg;

class InstallerMessages {
 public:
  explicit InstallerMessages(CLauncher2Dlg& dialog) : d_(dialog) {}
  // True when name is one of the dialog's messages (handled or deliberately ignored).
  bool Handle(const char* name, long p1, long p2);

 private:
  void Installing();
  void GettingDocuments(int count);
  void NoDocuments();
  void Finished(bool installation);
  void DocumentDownload(long received, long total);
  void UpdateDownload(long received, long total);
  void Retry(const char* key);
  void NoMoreRetry(const char* key);
  // The title and the bar below it, repainted by a progress message.
  CRect ProgressArea() const;

  CLauncher2Dlg& d_;
};
