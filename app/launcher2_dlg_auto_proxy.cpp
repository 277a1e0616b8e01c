#include "app/launcher2_dlg_auto_proxy.h"

#include "app/launcher2_dlg.h"
#include "app/launcher_app.h"

CLauncher2DlgAutoProxy::CLauncher2DlgAutoProxy() {
  CLauncherApp& app = TheApp();
  app.LockApp();
  m_pDialog = app.m_pMainWnd;
  if (m_pDialog) m_pDialog->SetAutoProxy(this);
}

CLauncher2DlgAutoProxy::~CLauncher2DlgAutoProxy() {
  if (m_pDialog) m_pDialog->SetAutoProxy(nullptr);
  TheApp().UnlockApp();
}

CLauncher2DlgAutoProxy* CreateAutoProxy() { return new CLauncher2DlgAutoProxy(); }
