// Identifiers of the dialog and its child controls.
#pragma once

enum : int {
  IDR_MAINFRAME = 128,        // window icon
  IDB_SHAPE = 132,            // window shape bitmap
  IDR_LOCALISATION = 110,     // localisation table
  IDC_EDIT_CODE = 1200,
  IDC_EDIT_LASTNAME = 1201,
  IDC_EDIT_FIRSTNAME = 1202,
  IDC_EDIT_MAIL = 1203,
  IDC_EDIT_LOGIN = 1204,
  IDC_EDIT_PASSWORD = 1205,
  IDC_BTN_NEXT = 1300,
  IDC_BTN_CLOSE = 1301,
  IDC_BTN_MINIMIZE = 1302,
  IDC_BTN_END = 1303,
  IDC_BTN_PREV = 1304,
  IDC_RADIO_CODE = 1400,
  IDC_RADIO_IDENT = 1401,
  IDC_PROGRESS = 1501,
};

// Dialog results (the window system's own values on Windows).
#ifndef IDOK
enum : int { IDOK = 1, IDCANCEL = 2 };
#endif
