// The wizard dialog: one frameless, shaped window whose pages are set up by showing,
// hiding, moving and enabling its controls, and whose face, texts and labels its paint
// handler draws. The dialog reaches its controls by id through DialogControls, so its
// pages, flow, validation, messages and authentication are the same on every window
// system; the window itself (building, showing, shape, drag, painting) is the one part
// written per window system (FLTK underneath on Linux).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_controls.h"
#include "app/dialog_skin.h"
#include "app/dialog_types.h"
#include "app/installer_session.h"
#include "app/page_view.h"
#include "app/skin_button_event.h"
#include "app/skin_image.h"
#include "app/startup_warmup.h"
#include "app/wizard_flow.h"
#include "config/ini_file.h"
#include "platform/accessibility.h"
#include "platform/sealed_program.h"
#include "platform/window_shape.h"
#include "service/server_directory.h"
#include "service/service_failure.h"

class CLauncher2DlgAutoProxy;
class DialogWindow;
class PagePainter;
class SealedProgram;

class CLauncher2Dlg {
 public:
  // Builds the run's temporary folder and the launcher.ini accessor; the window is built
  // by Create (or DoModal), with the window system's controls unless controls are given
  // here (a test's fake: the pages then run without any window).
  explicit CLauncher2Dlg(const WizardFlow& flow = WizardFlow(), std::unique_ptr<DialogControls> controls = nullptr);
  virtual ~CLauncher2Dlg();
  CLauncher2Dlg(const CLauncher2Dlg&) = delete;
  CLauncher2Dlg& operator=(const CLauncher2Dlg&) = delete;

  // --- Modal run -----------------------------------------------------------------------
  // Create, show, then dispatch events until EndDialog. Returns IDOK or IDCANCEL.
  int DoModal();
  // Builds the window (template size), shapes and centres it, runs OnInitDialog. Not shown.
  bool Create();
  // Shows the window: position set before, shape and taskbar entry right after show().
  void ShowDialog();
  void EndDialog(int result);
  bool Ended() const { return m_bEnded; }
  int Result() const { return m_nResult; }
  DialogWindow* Window() const { return m_pWindow; }

  // --- Framework overrides and message handlers -----------------------------------------
  // The installer's named messages; true when the message is one of the dialog's.
  virtual bool WindowProc(const char* name, long p1, long p2);
  virtual bool OnInitDialog();
  virtual void OnOK();       // Enter
  virtual void OnCancel();   // Escape and the Close button
  void OnClose();            // the window manager's close request
  // The session ends (SIGTERM, SIGHUP): closes as Close does, without asking, and leaves a
  // running installer to the session.
  void EndBySignal();
  void OnMinimize();         // the Minimise button: iconifies the window
  // Another start of the launcher in this session: de-iconified, raised and focused.
  void BringToFront();
  bool CanExit();
  // While the installer runs, asks the customer whether to stop it (IDS_CONFIRM_QUIT);
  // true when nothing runs or the customer said yes.
  virtual bool ConfirmQuit();
  const SkinImage* OnQueryDragIcon() const { return m_hIcon.get(); }
  void OnPaint();
  void OnSize();
  // A left press on the face (no child took it): starts the caption drag.
  void OnLButtonDown(int xRoot, int yRoot);
  void OnMouseDrag(int xRoot, int yRoot);
  void OnMouseMove(int xRoot, int yRoot, bool leftButtonDown);
  void OnLButtonUp();
  void OnRadioCode();   // control 1400
  void OnRadioIdent();  // control 1401

  // --- Pages ------------------------------------------------------------------------------
  // The page numbers m_nPage holds (0 before OnInitDialog). Next adds one and Previous
  // takes one away; GoToPage then enters the page of that number, or, for a number past
  // an input page, validates the page being left.
  enum Page : int {
    kHomePage = 1,   // only with the Home and form pages
    kInputPage = 2,  // the form page, or the login page without Home
    // Leaving the input page; held while the access-key page shows, and while an Install
    // page offers another try, so that Previous leads back to the input page.
    kAccessKeyPage = 3,
    // Leaving the access-key page; the Install page after a successful login.
    kInstallPage = 4,
    kEndPage = 5,  // the dialog closes
  };
  void GoToPage(int page);
  // What the Next and Previous buttons do (nothing while a request runs).
  void GoToNextPage();
  void GoToPreviousPage();
  // Tab and Shift-Tab: the next (or previous) visible, enabled field or page button in
  // reading order, top to bottom and left to right.
  void MoveFocus(bool forward);
  // The controls Tab reaches on the current page, in reading order.
  std::vector<int> TabOrder() const;
  // The Install page (app/wizard_pages.h), or its error form after an unknown login or a
  // wrong password.
  void SetupInstallPage();
  // "\n" (backslash, n) sequences become line breaks; the caller repaints.
  void ShowMessage(const std::string& text);
  // A failed login step, said as it happened: the red line naming who failed, or, when
  // the proxy wants a login, the proxy's login page.
  void ShowServiceFailure(ServiceFailure failure, const std::string& proxy);
  // A service wait begins or ends: past kWaitShownMs the page shows IDS_CONNECTING under
  // the fields and the window the busy cursor, until the wait ends; a shorter wait shows
  // nothing.
  static constexpr int kWaitShownMs = 300;
  void BeginServiceWait();
  void EndServiceWait();

  // The authentication step started by a valid input page, with m_nPage already back at
  // the input page.
  virtual void Authenticate(const std::string& identifier, const std::string& mode, const std::string& password);
  // The access request of the form page; the service's status (200 on success).
  virtual int RequestFormAccess(int shopId, int productId, const std::string& mail, const std::string& lastName,
                                const std::string& firstName, const std::string& logCode);
  // Bytes of the installer received so far of its announced size: the Install page's bar
  // and the IDS_DOWNLOADING title show the share, until the installer's own messages.
  void OnDownloadProgress(long long received, long long total);
  // An installer that could not be downloaded, verified or started: the red message line
  // with the text of key (IDS_ERROR_DOWNLOAD, IDS_ERROR_SIGNATURE, IDS_ERROR_START), and
  // Previous enabled to go back to the input page for another try.
  void ShowInstallFailure(const char* key);
  // The same page with a text already made (formatted with a code, for example).
  void ShowInstallFailureText(const std::string& text);
  // Starts the verified installer in the run's temporary folder and watches for its end
  // from the event loop; false with *error when it could not start.
  bool StartInstaller(const SealedProgram& program, const std::vector<std::string>& argv, std::string* error);
  // The installer has ended and been reaped. One that ended before reporting how it ended
  // (finished, no documents, gave up) leaves the install failure page with its exit code
  // (IDS_INSTALLER_STOPPED); after such a report its end changes nothing.
  void OnInstallerEnded();
  // The named messages as they come from other programs: the installer's (dim-) only
  // while the installer this wizard started runs, so another wizard's installer, or any
  // other sender, never moves this one's pages.
  bool OnNamedMessage(const char* name, long p1, long p2);
  // Previous enabled with its normal picture, the password emptied and the error flags
  // cleared, m_nPage at 3: Previous goes back to the input page for another try.
  void OfferAnotherTry();
  // The part of area that text takes, word-wrapped in the body font: as wide as area, as
  // high as its lines (at most area's height).
  CRect FittedMessageRect(const std::string& text, const CRect& area) const;
  // Hooks the installer's messages to WindowProc (done once the window is first painted).
  void InstallMessageHandler();
  // What the first painted window is followed by: the installer's messages hooked and the
  // network started (FormDirectory).
  void AfterFirstPaint();
  // The form page's server directory, made on first use.
  ServerDirectory& FormDirectory();

  // --- Skin ---------------------------------------------------------------------------
  static int OnNextButton(void* context, int value, SkinButtonEvent kind, SkinButton* button, unsigned flags,
                          int x, int y);
  static int OnPrevButton(void* context, int value, SkinButtonEvent kind, SkinButton* button, unsigned flags,
                          int x, int y);
  static int OnCancelButton(void* context, int value, SkinButtonEvent kind, SkinButton* button, unsigned flags,
                            int x, int y);
  static int OnMinimizeButton(void* context, int value, SkinButtonEvent kind, SkinButton* button, unsigned flags,
                              int x, int y);
  static int OnEndButton(void* context, int value, SkinButtonEvent kind, SkinButton* button, unsigned flags,
                         int x, int y);
  // Replaces the normal (and, when given, hover) image of a button.
  void ReplaceImage(int id, const char* normalName, const char* hoverName = nullptr);
  // What a control that is no button reports (a radio chosen).
  void OnCommand(int id);
  // What the window shows, for the accessibility bus (app/dialog_accessibility.cpp).
  std::vector<AccessibleItem> AccessibleItems() const;
  // What the current page shows besides its controls.
  PageView View() const;
  // The window system's part: publishing the items when a screen reader listens, again
  // after every change, and what it asks of the controls.
  void StartAccessibleWindow();
  void AccessibleWindowChanged();
  void PublishAccessibleWindow();

  // --- Dialog vocabulary over its controls ------------------------------------------------
  // Null until the window is built (Create), unless given to the constructor.
  DialogControls* Controls() const { return m_controls.get(); }
  bool ItemExists(int id) const;
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  bool IsItemVisible(int id) const;
  bool IsItemEnabled(int id) const;
  CRect ItemRect(int id) const;
  // Field texts in Windows-1252.
  std::string GetItemText(int id) const;
  void SetItemText(int id, const std::string& text);
  void SelectAllText(int id);
  void SetItemProgress(int id, int position);
  // A radio checked alone in its group, or unchecked.
  void CheckItem(int id, bool checked);
  void GotoDlgCtrl(int id);
  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect& rect);
  void UpdateWindow();
  void SetWindowText(const std::string& text);
  // The body font as the paint handler selects it.
  void SetBodyFont(int weight, int height);

  // --- What the dialog holds, as the tests and the automation object see it ------------
  // The installer this wizard started, its end and its reports.
  InstallerSession& Installer() { return m_installer; }
  int Page() const { return m_nPage; }
  const std::string& Title() const { return m_strTitle; }
  const CRect& TitleRect() const { return m_rcTitle; }
  const std::string& Text() const { return m_strText; }
  const CRect& TextRect() const { return m_rcText; }
  bool MessageShown() const { return m_bShowMessage; }
  const std::string& Message() const { return m_strMessage; }
  const CRect& MessageRect() const { return m_rcMessage; }
  const CRect& LoginRect() const { return m_rcLogin; }
  const CRect& PasswordRect() const { return m_rcPassword; }
  const LogFont& BodyFont() const { return m_logFont; }
  bool FieldError() const { return m_bFieldError; }
  bool KeyError() const { return m_bKeyError; }
  bool InstallPageShown() const { return m_bInstallPage; }
  // The proxy whose login the page asks for; empty when the page is no proxy login page.
  const std::string& ProxyAsked() const { return m_strProxy; }
  const std::string& TempFolder() const { return m_strTempFolder; }
  const std::string& InstallerName() const { return m_strInstallerName; }
  const std::string& InstallerPath() const { return m_strInstallerPath; }
  SealedProgram& VerifiedInstaller() { return m_verifiedInstaller; }
  const std::string& AuthMode() const { return m_strAuthMode; }
  int ShopId() const { return m_nShopId; }
  IniFile& LauncherIni() { return m_launcherIni; }
  // What the form page's last access request sent, as read from launcher.ini.
  int FormShopId() const { return m_nFormShopId; }
  int FormProductId() const { return m_nFormProductId; }
  const std::string& FormLogCode() const { return m_strFormLogCode; }
  // The automation object holding the dialog (CanExit hides instead of closing), or null.
  CLauncher2DlgAutoProxy* AutoProxy() const { return m_pAutoProxy; }
  void SetAutoProxy(CLauncher2DlgAutoProxy* proxy) { m_pAutoProxy = proxy; }

  // --- For the tests: states the pages reach otherwise through the service ---------------
  void SetPage(int page) { m_nPage = page; }
  void SetTitle(const std::string& title) { m_strTitle = title; }
  void HideMessage() { m_bShowMessage = false; }
  void SetInputErrors(bool field, bool key) { m_bFieldError = field, m_bKeyError = key; }
  void SetLoginErrors(bool unknown, bool badPassword) { m_bLoginUnknown = unknown, m_bBadPassword = badPassword; }
  void SetTempFolder(const std::string& folder) { m_strTempFolder = folder; }

 private:
  // --- Members, in declaration order of the design -------------------------------------
  std::string m_strInstallerPath;
  std::string m_strTempFolder;
  std::string m_strInstallerName;
  LogFont m_logFont;
  BitmapSize m_bmShape;
  ShapeBitmap m_hShapeBitmap;    // the rectangles of bitmap 132
  CLauncher2DlgAutoProxy* m_pAutoProxy = nullptr;
  std::unique_ptr<SkinImage> m_hIcon;
  int m_nPage = 0;
  std::string m_strCode;
  std::string m_strAuthMode;
  int m_nShopId = 0;
  // The five skin buttons (IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_CLOSE, IDC_BTN_MINIMIZE,
  // IDC_BTN_END) and the radios (IDC_RADIO_CODE, IDC_RADIO_IDENT) are controls of
  // m_controls, like the fields and the progress bar below.
  std::string m_strText, m_strTitle;
  CRect m_rcText, m_rcTitle;
  std::string m_strLastName, m_strFirstName, m_strMail, m_strLogin, m_strPassword;
  CRect m_rcCode, m_rcLastName, m_rcFirstName, m_rcMail, m_rcLogin, m_rcPassword, m_rcProgress;
  int m_nFormShopId = 0;
  int m_nFormProductId = 0;
  std::string m_strFormLogCode;
  bool m_bKeyError = false;
  bool m_bFieldError = false;
  bool m_bLoginUnknown = false;
  bool m_bBadPassword = false;
  bool m_bShowMessage = false;
  std::string m_strMessage;
  // The waiting line and the busy cursor are shown, the line in m_rcWaiting.
  bool m_bWaiting = false;
  CRect m_rcWaiting;
  // The proxy whose login the page asks for; empty when the page is no proxy login page.
  std::string m_strProxy;
  // Where the red message line is drawn: under the login fields, or in the body of an
  // Install page whose installer could not be downloaded, verified or started.
  CRect m_rcMessage;
  // The Install page is shown (its set-up ran and no input page was set up since).
  bool m_bInstallPage = false;
  bool m_bControlsCreated = false;
  bool m_bProgressCreated = false;
  // The form page's access request goes through it. Made right after the first paint (or
  // at first use), not with the dialog: the network's start-up (and its failure box) need
  // not delay the window.
  std::unique_ptr<ServerDirectory> m_directory;
  IniFile m_launcherIni;
  // The face, the logo and the image buttons.
  DialogSkin m_skin;
  // The edits (IDC_EDIT_CODE to IDC_EDIT_PASSWORD) and the progress bar (IDC_PROGRESS).
  std::unique_ptr<DialogControls> m_controls;
  // The installer, its end and its reports; ended by the destructor when still running.
  InstallerSession m_installer;
  // The installer's verified, sealed image, kept after its start in the access-code flow,
  // where End starts it once more to open the last document.
  SealedProgram m_verifiedInstaller;

  // The page flow this dialog follows (the build constants unless a test says otherwise).
  WizardFlow m_flow;

  friend class DialogWindow;
  friend class WizardPages;
  friend class InstallerMessages;
  void CloseWizard();
  void ClearInputErrors();
  // What GoToPage runs for each page number.
  void EnterHomePage();
  void EnterInputPage();
  void OnNextFromInputPage();
  void OnNextFromAccessKeyPage();
  // The form page's access request with the shop of launcher.ini; the service's status.
  int SendFormRequest();
  // Next on the proxy's login page: keeps what was typed in memory only
  // (platform/proxy_login.h) and tries the customer's login again.
  void SubmitProxyLogin();
  // Draws the page content over the face; true when a field moved to follow its label
  // (the caller then repaints once more).
  bool PaintPageContent(PagePainter& painter);
  std::map<int, std::string> m_radioCaptions;  // Windows-1252, by control id
  bool m_bEndShowsFinished = false;            // End shows the installation's finished picture
  // The window system's part of the life of the dialog.
  void HideWindow();
  void DestroyWindow();
  // Marks the shown window as a receiver of the named messages; false without one.
  bool MarkForMessages();

  DialogWindow* m_pWindow = nullptr;
  StartupWarmup m_warmup;
  bool m_bEnded = false;
  bool m_bLeaveInstaller = false;  // ended by the session: the installer is not ended with it
  int m_nResult = 0;
  // Set while a request runs (a validation and the authentication it starts). Its waits
  // dispatch the window's events, so the window moves and repaints, and Escape or Close
  // end the request; Next, Previous and Enter do nothing, and what arrives meanwhile is
  // dropped, never replayed: no second request can start inside or after the first.
  bool m_bBusy = false;
  // Ends the busy state once the input that arrived during the request has been dropped.
  void EndBusy();
  int m_nDownloadPercent = -1;  // last share shown by OnDownloadProgress
  // Caption drag followed by the dialog itself when no window manager moves windows.
  bool m_bDragging = false;
  bool m_bWmDragPending = false;  // the window manager takes over at the first motion
  bool m_bWmDragHanded = false;   // the move was handed to the window manager
  int m_nDragStartX = 0;
  int m_nDragStartY = 0;
  int m_nDragDX = 0;
  int m_nDragDY = 0;
  bool m_bMessagesHooked = false;  // InstallMessageHandler ran
};
