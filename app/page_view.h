// What the current page shows besides its controls, as the dialog holds it: the texts,
// their places, the field rectangles and the error states. The paint handler and the
// accessibility bus read the same view, so a screen reader hears what is drawn.
#pragma once

#include <map>
#include <string>

#include "app/dialog_types.h"

struct PageView {
  int page = 0;  // m_nPage: the code field's label follows it
  std::string title, text, message;
  CRect titleRect, textRect, messageRect, waitingRect;
  CRect codeRect, lastNameRect, firstNameRect, mailRect, loginRect, passwordRect, progressRect;
  LogFont bodyFont;
  bool keyError = false;    // the code label says IDS_ERRORKEY, in red
  bool fieldError = false;  // the other labels are red
  bool showMessage = false;  // the red message line
  bool waiting = false;      // the waiting line, in waitingRect
  bool installPage = false;
  bool proxyLogin = false;        // the login page asks for the proxy's login
  bool endShowsFinished = false;  // End shows the installation's finished picture
  std::map<int, std::string> radioCaptions;  // Windows-1252, by control id
};
