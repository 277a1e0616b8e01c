// What a failed login step shows, and the proxy's login page: the login page's own fields
// and layout, asking for what the proxy wants, in memory only.
#include "app/format_text.h"
#include "app/launcher2_dlg.h"
#include "config/localisation_table.h"
#include "platform/crypto.h"
#include "platform/proxy_login.h"

namespace {

void Wipe(std::string& text) {
  if (!text.empty()) SecureZero(&text[0], text.size());
  text.clear();
}

}  // namespace

void CLauncher2Dlg::ShowServiceFailure(ServiceFailure failure, const std::string& proxy) {
  if (failure == ServiceFailure::ProxyLogin && !proxy.empty()) {
    // A login the customer typed for this proxy, asked again: the proxy refused it.
    SetupProxyLoginPage(proxy, FindProxyLogin(proxy, nullptr, nullptr));
  } else {
    ShowMessage(Tr(LoginFailureKey(failure)));
  }
  Invalidate();
  UpdateWindow();
}

void CLauncher2Dlg::SetupProxyLoginPage(const std::string& proxy, bool refused) {
  SetupLoginPage();
  m_strProxy = proxy;
  m_strText = FormatText(Tr("IDS_PROXY_LOGIN"), proxy.c_str());
  // The customer's own login and password wait in m_strLogin and m_strPassword.
  SetItemText(IDC_EDIT_LOGIN, "");
  SetItemText(IDC_EDIT_PASSWORD, "");
  if (refused) ShowMessage(Tr("IDS_PROXY_LOGIN_REFUSED"));
  GotoDlgCtrl(IDC_EDIT_LOGIN);
}

void CLauncher2Dlg::SubmitProxyLogin() {
  std::string user = GetItemText(IDC_EDIT_LOGIN);
  std::string password = GetItemText(IDC_EDIT_PASSWORD);
  m_nPage = kInputPage;
  if (user.empty()) {
    m_bFieldError = true;
    return;
  }
  ClearInputErrors();
  RememberProxyLogin(m_strProxy, user, password);
  Wipe(user);
  Wipe(password);
  SetItemText(IDC_EDIT_PASSWORD, "");
  // Back to the customer's login page, filled as it was, and the same login again.
  m_strProxy.clear();
  SetupLoginPage();
  SetItemText(IDC_EDIT_LOGIN, m_strLogin);
  SetItemText(IDC_EDIT_PASSWORD, m_strPassword);
  m_bBusy = true;
  BeginServiceWait();
  Authenticate(m_strLogin, m_strAuthMode, m_strPassword);
  EndBusy();
}
