#include "app/win32/win32_controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "app/display_scale.h"

namespace {

constexpr int kProgressMax = 100;
constexpr COLORREF kProgressTrack = RGB(0xDD, 0xE6, 0xEA);
constexpr COLORREF kProgressBar = RGB(0x1A, 0x8B, 0x9C);
constexpr UINT_PTR kButtonSubclass = 1;
constexpr UINT_PTR kKeySubclass = 2;
constexpr UINT_PTR kProgressSubclass = 3;
constexpr UINT_PTR kFieldSubclass = 4;
// The text of a field starts this far from its left edge, as FLTK's fields draw it.
constexpr int kFieldMargin = 0;
// The focus mark of a page button: 2-pixel dots of the skin's orange, inside the picture.
constexpr COLORREF kFocusMark = RGB(0xF0, 0x8C, 0x28);
constexpr int kFocusInset = 4;

// The keys the dialog itself answers, whichever of its controls has the focus.
bool IsDialogKey(WPARAM key) { return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE; }
bool IsDialogChar(WPARAM c) { return c == '\t' || c == '\r' || c == 0x1B; }

// The bar flat in the skin's colours, as on Linux: the classic control would draw a frame
// and the system's highlight colour whatever bar colour it is given.
void PaintProgress(HWND bar, HDC dc) {
  RECT r;
  GetClientRect(bar, &r);
  int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  if (position < 0) position = 0;
  if (position > kProgressMax) position = kProgressMax;
  RECT done = r;
  done.right = r.left + (r.right - r.left) * position / kProgressMax;
  RECT rest = r;
  rest.left = done.right;
  HBRUSH track = CreateSolidBrush(kProgressTrack);
  HBRUSH filled = CreateSolidBrush(kProgressBar);
  FillRect(dc, &rest, track);
  FillRect(dc, &done, filled);
  DeleteObject(track);
  DeleteObject(filled);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintProgress(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintProgress(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &ProgressProc, kProgressSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// A single-line field draws its line at the top of its client area: the band above and
// below it is made non-client, the line's height split evenly, so the line sits in the
// middle of the field as on Linux. The band is painted in the field's own background and
// clicks on it go to the field.
int FieldBand(HWND field, int height) {
  HDC dc = GetDC(field);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics;
  int line = GetTextMetricsW(dc, &metrics) ? metrics.tmHeight : height;
  SelectObject(dc, old);
  ReleaseDC(field, dc);
  return height > line ? (height - line) / 2 : 0;
}

LRESULT CALLBACK FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_NCCALCSIZE: {
      RECT* r = &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];  // the first member either way
      LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
      int band = FieldBand(hwnd, r->bottom - r->top);
      r->top += band;
      r->bottom -= band;
      return result;
    }
    case WM_NCPAINT: {
      RECT window, client;
      GetWindowRect(hwnd, &window);
      GetClientRect(hwnd, &client);
      MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
      OffsetRect(&client, -window.left, -window.top);
      OffsetRect(&window, -window.left, -window.top);
      HDC dc = GetWindowDC(hwnd);
      ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
      // The brush the field paints its background with, from the dialog as for the field.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLOREDIT,
                                                         reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
      FillRect(dc, &window, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &FieldProc, kFieldSubclass);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void DrawFocusMark(HDC dc, int width, int height) {
  const Scaler scale;
  const int inset = scale.Px(kFocusInset);
  LOGBRUSH brush = {BS_SOLID, kFocusMark, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, static_cast<DWORD>(scale.Px(2)), &brush, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, inset, inset, width - inset, height - inset);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// A typed character with no Windows-1252 form becomes "?".
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), &out[0], n, "?", nullptr);
  return out;
}

RECT ToRect(const CRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The length is passed explicitly, so no terminator is counted: "abc" gives 3. Zero is not a
  // valid length for this call, hence the early return for empty text.
  int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

HFONT CreateBodyFont(const LogFont& font) {
  // The height's sign is flipped because a negative value asks for the character height and a
  // positive one for the cell height: an lfHeight of 12 is passed as -12. An empty face name falls
  // back to Arial.
  return CreateFontA(-font.lfHeight, 0, 0, 0, font.lfWeight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                     font.lfFaceName[0] ? font.lfFaceName : "Arial");
}

Win32Controls::Win32Controls(HWND dialog, HFONT font, std::function<void(HDC, const RECT&, HWND)> paintFace)
    : dialog_(dialog), font_(font), paintFace_(std::move(paintFace)) {
  // The progress class must be registered before CreateProgress can make a window of it.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
}

Win32Controls::~Win32Controls() {
  // The dialog window stops handing its children's messages here first.
  if (onGone) onGone();
  for (auto& [id, hwnd] : handles_) {
    if (buttons_.count(id)) RemoveWindowSubclass(hwnd, &ButtonProc, kButtonSubclass);
    RemoveWindowSubclass(hwnd, &KeyProc, kKeySubclass);
    DestroyWindow(hwnd);
  }
  for (auto& [id, c] : colors_) DeleteObject(c.brush);
  for (auto& [id, hwnd] : readerTexts_) DestroyWindow(hwnd);
}

namespace {

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::wstring WindowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, &text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// Shown as far as the control itself goes (the dialog may not be shown yet).
bool Shown(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

bool IsPaintedText(AccessibleRole role) {
  return role == AccessibleRole::Heading || role == AccessibleRole::Label || role == AccessibleRole::Alert;
}

}  // namespace

HWND Win32Controls::ReaderText(int itemId) const {
  auto it = readerTexts_.find(itemId);
  return it == readerTexts_.end() || !Shown(it->second) ? nullptr : it->second;
}

void Win32Controls::DescribeForReaders(const std::vector<AccessibleItem>& items) {
  if (!dialog_) return;
  const Scaler scale;
  std::map<int, bool> used;
  HWND previous = HWND_TOP;
  for (const AccessibleItem& item : items) {
    HWND hwnd = nullptr;
    const std::wstring name = WideFromUtf8(item.name);
    if (IsPaintedText(item.role)) {
      auto it = readerTexts_.find(item.id);
      if (it == readerTexts_.end()) {
        // No size: nothing of it is drawn, and the face under it stays the dialog's own.
        hwnd = CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, scale.Px(item.x),
                               scale.Px(item.y), 0, 0,
                               dialog_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hwnd) continue;
        readerTexts_[item.id] = hwnd;
      } else {
        hwnd = it->second;
        if (WindowText(hwnd) != name) SetWindowTextW(hwnd, name.c_str());
        SetWindowPos(hwnd, nullptr, scale.Px(item.x), scale.Px(item.y), 0, 0,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (!Shown(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
      }
      used[item.id] = true;
    } else {
      hwnd = Handle(item.id);
      if (!hwnd) continue;
      if (item.role == AccessibleRole::PushButton && WindowText(hwnd) != name) SetWindowTextW(hwnd, name.c_str());
    }
    // The children's order is what readers follow; moved only when it is not right yet.
    HWND before = GetWindow(hwnd, GW_HWNDPREV);
    if (previous == HWND_TOP ? before != nullptr : before != previous)
      SetWindowPos(hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    previous = hwnd;
  }
  for (auto& [id, hwnd] : readerTexts_)
    if (!used.count(id) && Shown(hwnd)) ShowWindow(hwnd, SW_HIDE);
}

HWND Win32Controls::Handle(int id) const {
  auto it = handles_.find(id);
  return it == handles_.end() ? nullptr : it->second;
}

bool Win32Controls::Exists(int id) const { return Handle(id) != nullptr; }

void Win32Controls::SetCommandHandler(std::function<void(int id)> handler) { onCommand_ = std::move(handler); }

HWND Win32Controls::Make(int id, const wchar_t* cls, DWORD style, const CRect& designRect, const std::wstring& text) {
  if (!dialog_) return nullptr;
  const CRect rect = Scaler().Px(designRect);
  HWND hwnd = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.Width(),
                              rect.Height(), dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  if (font_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SetWindowSubclass(hwnd, &KeyProc, kKeySubclass, reinterpret_cast<DWORD_PTR>(this));
  handles_[id] = hwnd;
  design_[id] = designRect;
  return hwnd;
}

// --- Creation --------------------------------------------------------------------------

void Win32Controls::CreateEdit(int id, const CRect& rect, EditKind kind) {
  if (Exists(id)) return Move(id, rect);
  DWORD style = WS_TABSTOP | WS_CLIPCHILDREN | ES_AUTOHSCROLL | (kind == EditKind::Password ? ES_PASSWORD : 0);
  HWND edit = Make(id, L"EDIT", style, rect);
  // The masked field shows bullets, as on Linux, rather than the classic control's stars.
  if (!edit) return;
  if (kind == EditKind::Password) SendMessageW(edit, EM_SETPASSWORDCHAR, 0x2022, 0);
  const int margin = Scaler().Px(kFieldMargin);
  SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(margin, margin));
  SetWindowSubclass(edit, &FieldProc, kFieldSubclass, 0);
  // The band is measured now that the field has its font.
  SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32Controls::CreateRadio(int id, const CRect& rect, const std::string& text) {
  if (Exists(id)) return Move(id, rect);
  // Only the first radio opens a group, so the later ones join it and a click on one clears the
  // others. The low four style bits tell the type: 9 is an automatic radio, while an image button
  // has 11, an edit made here 0 and the progress bar 1, so none of those is mistaken for a radio.
  bool first = true;
  for (const auto& [other, hwnd] : handles_)
    if ((GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) first = false;
  Make(id, L"BUTTON", WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0), rect, Wide(text));
}

void Win32Controls::CreateProgress(int id, const CRect& rect) {
  if (Exists(id)) return Move(id, rect);
  HWND bar = Make(id, PROGRESS_CLASSW, PBS_SMOOTH, rect);
  if (!bar) return;
  SendMessageW(bar, PBM_SETRANGE32, 0, kProgressMax);
  // Painted by the program itself, in the skin's colours.
  SetWindowSubclass(bar, &ProgressProc, kProgressSubclass, 0);
}

bool Win32Controls::CreateButton(int id, const char* baseName, int x, int y, OnSkinButtonEvent callback,
                                 void* context, int value) {
  if (!Exists(id)) {
    std::string base = baseName;
    std::unique_ptr<SkinBitmap> normal = LoadSkinBitmap((base + "_ON").c_str());
    if (!normal) return false;
    const Scaler scale;
    CRect rect(x, y, x + scale.DesignCovering(normal->Width()), y + scale.DesignCovering(normal->Height()));
    HWND hwnd = Make(id, L"BUTTON", BS_OWNERDRAW, rect);
    if (!hwnd) return false;
    // The window as large as the picture, whatever the rounding of its design size.
    SetWindowPos(hwnd, nullptr, 0, 0, normal->Width(), normal->Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Button& b = buttons_[id];
    b.normal = std::move(normal);
    b.normalName = base + "_ON";
    b.disabled.Set(base + "_OF");
    b.hover.Set(base + "_OV");
    b.pressed.Set(base + "_CL");
    SetWindowSubclass(hwnd, &ButtonProc, kButtonSubclass, reinterpret_cast<DWORD_PTR>(this));
  }
  Button& b = buttons_[id];
  b.callback = callback;
  b.context = context;
  b.value = value;
  return true;
}

// --- State -----------------------------------------------------------------------------

void Win32Controls::Show(int id, bool show) {
  HWND hwnd = Handle(id);
  if (!hwnd || IsVisible(id) == show) return;
  ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
  InvalidateRect(Rect(id));
}

void Win32Controls::Enable(int id, bool enable) {
  HWND hwnd = Handle(id);
  if (!hwnd || IsEnabled(id) == enable) return;
  EnableWindow(hwnd, enable);
  InvalidateRect(Rect(id));
}

bool Win32Controls::IsVisible(int id) const {
  HWND hwnd = Handle(id);
  // Reads the control's own style bit, so a shown control counts as visible even while the dialog
  // is still hidden. CanFocus uses IsWindowVisible instead, which needs the parents visible too.
  return hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE);
}

bool Win32Controls::IsEnabled(int id) const {
  HWND hwnd = Handle(id);
  return hwnd && IsWindowEnabled(hwnd);
}

void Win32Controls::Move(int id, const CRect& rect) {
  // The old place must be read before Place changes it, because both the uncovered and the newly
  // covered area need repainting.
  CRect old = Rect(id);
  if (Place(id, rect)) {
    InvalidateRect(old);
    InvalidateRect(rect);
  }
}

bool Win32Controls::Place(int id, const CRect& rect) {
  HWND hwnd = Handle(id);
  if (!hwnd || Rect(id) == rect) return false;
  const CRect px = Scaler().Px(rect);
  SetWindowPos(hwnd, nullptr, px.left, px.top, px.Width(), px.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  design_[id] = rect;
  return true;
}

CRect Win32Controls::Rect(int id) const {
  HWND hwnd = Handle(id);
  if (!hwnd) return CRect();
  // The design rectangle it was given: the screen's pixels would lose it to rounding.
  auto it = design_.find(id);
  if (it != design_.end()) return it->second;
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, dialog_, reinterpret_cast<POINT*>(&r), 2);
  return Scaler().Design(CRect(r.left, r.top, r.right, r.bottom));
}

void Win32Controls::Rescale(HFONT font) {
  font_ = font;
  const Scaler scale;
  for (auto& [id, hwnd] : handles_) {
    const CRect& design = design_[id];
    CRect px = scale.Px(design);
    auto button = buttons_.find(id);
    if (button != buttons_.end()) {
      Button& b = button->second;
      b.normal = LoadSkinBitmap(b.normalName.c_str());
      for (LazyBitmap* look : {&b.disabled, &b.hover, &b.pressed}) look->Set(look->name);
      if (b.normal) px = CRect(px.left, px.top, px.left + b.normal->Width(), px.top + b.normal->Height());
    } else if (font_) {
      SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    // The fields measure their band again with the new font (SWP_FRAMECHANGED).
    SetWindowPos(hwnd, nullptr, px.left, px.top, px.Width(), px.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_FRAMECHANGED);
  }
  if (font_) {
    for (auto& [id, hwnd] : readerTexts_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
}

// --- Content ---------------------------------------------------------------------------

std::string Win32Controls::Text(int id) const {
  HWND hwnd = Handle(id);
  if (!hwnd) return std::string();
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(n + 1, L'\0');
  // The reported length may be larger than the real one, so the count actually copied decides the
  // final size. The extra character is room for the terminator.
  n = GetWindowTextW(hwnd, &text[0], n + 1);
  text.resize(n);
  return Narrow(text);
}

void Win32Controls::SetText(int id, const std::string& text) {
  if (HWND hwnd = Handle(id)) SetWindowTextW(hwnd, Wide(text).c_str());
}

void Win32Controls::SelectAll(int id) {
  if (HWND hwnd = Handle(id)) SendMessageW(hwnd, EM_SETSEL, 0, -1);
}

void Win32Controls::SetColors(int id, COLORREF background, COLORREF foreground) {
  if (!Exists(id)) return;
  auto it = colors_.find(id);
  // The system does not free a brush returned for a colour message, so it is kept here and deleted
  // when replaced or in the destructor.
  if (it != colors_.end()) DeleteObject(it->second.brush);
  // COLORREF values of the dialog are the window system's own layout (0x00BBGGRR).
  colors_[id] = Colors{background, foreground, CreateSolidBrush(background)};
  ::InvalidateRect(Handle(id), nullptr, TRUE);
}

void Win32Controls::SetCheck(int id, bool checked) {
  HWND hwnd = Handle(id);
  if (!hwnd) return;
  if (checked) {
    // Alone in its group: the dialog's radios are one group.
    for (const auto& [other, h] : handles_)
      if (other != id && (GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // BM_SETCHECK changes this one button and leaves the rest of the group alone, unlike a click. It
  // sends no click notification either, so the command handler is not called.
  SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32Controls::IsChecked(int id) const {
  HWND hwnd = Handle(id);
  return hwnd && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Controls::SetProgress(int id, int position) {
  HWND hwnd = Handle(id);
  if (!hwnd) return;
  // Positions outside the range are clamped: -5 becomes 0 and 140 becomes 100.
  if (position < 0) position = 0;
  if (position > kProgressMax) position = kProgressMax;
  SendMessageW(hwnd, PBM_SETRANGE32, 0, kProgressMax);
  SendMessageW(hwnd, PBM_SETPOS, position, 0);
}

int Win32Controls::ProgressPosition(int id) const {
  HWND hwnd = Handle(id);
  return hwnd ? static_cast<int>(SendMessageW(hwnd, PBM_GETPOS, 0, 0)) : 0;
}

void Win32Controls::SetImages(int id, const char* normalName, const char* hoverName) {
  auto it = buttons_.find(id);
  if (it == buttons_.end()) return;
  it->second.normal = LoadSkinBitmap(normalName);
  it->second.normalName = normalName;
  if (hoverName) it->second.hover.Set(hoverName);
  InvalidateRect(Rect(id));
}

// --- Keyboard focus ----------------------------------------------------------------------

void Win32Controls::AllowFocus(int id, bool allow) {
  auto it = buttons_.find(id);
  // Image buttons refuse the focus until it is allowed here; other controls are not affected.
  if (it != buttons_.end()) it->second.focusAllowed = allow;
}

bool Win32Controls::CanFocus(int id) const {
  HWND hwnd = Handle(id);
  auto it = buttons_.find(id);
  if (it != buttons_.end() && !it->second.focusAllowed) return false;
  return hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

bool Win32Controls::TakeFocus(int id) {
  HWND hwnd = Handle(id);
  auto it = buttons_.find(id);
  if (!hwnd || (it != buttons_.end() && !it->second.focusAllowed)) return false;
  SetFocus(hwnd);
  // SetFocus can fail, on a disabled window for example, so the result is read back before success
  // is reported.
  if (GetFocus() != hwnd) return false;
  SelectAll(id);
  return true;
}

int Win32Controls::FocusedId() const {
  HWND focus = GetFocus();
  for (const auto& [id, hwnd] : handles_)
    if (hwnd == focus) return id;
  // Zero means that none of these controls has the focus. A null focus ends here too, since the
  // map holds no null handles.
  return 0;
}

// --- The window ----------------------------------------------------------------------------

void Win32Controls::Invalidate() {
  if (dialog_) ::InvalidateRect(dialog_, nullptr, FALSE);
}

void Win32Controls::InvalidateRect(const CRect& rect) {
  if (!dialog_ || rect.IsEmpty()) return;
  // A pixel more at each side where the scale rounds: the edges may fall on either pixel.
  CRect px = Scaler().Px(rect);
  if (Scaler().Percent() != 100) px = CRect(px.left - 1, px.top - 1, px.right + 1, px.bottom + 1);
  RECT r = ToRect(px);
  // The children under the area too: their transparent parts show the face.
  RedrawWindow(dialog_, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Win32Controls::UpdateWindow() {
  if (dialog_) ::UpdateWindow(dialog_);
}

void Win32Controls::SetWindowText(const std::string& text) {
  // The same title again is skipped. The remembered text starts empty, so an empty first title
  // changes nothing.
  if (text == windowText_ || !dialog_) return;
  windowText_ = text;
  SetWindowTextW(dialog_, Wide(text).c_str());
}

int Win32Controls::WrappedTextHeight(const std::string& text, const LogFont& font, int width) const {
  if (text.empty()) return 0;
  const Scaler scale;
  HDC dc = GetDC(dialog_);
  LogFont scaled = font;
  scaled.lfHeight = scale.Px(font.lfHeight);
  HFONT f = CreateBodyFont(scaled);
  HGDIOBJ old = SelectObject(dc, f);
  std::wstring wide = Wide(text);
  RECT r = {0, 0, scale.Px(width), 0};
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(dialog_, dc);
  return scale.DesignCovering(r.bottom - r.top);
}

// --- Messages of the children ----------------------------------------------------------

const SkinBitmap* Win32Controls::ChosenImage(int id) const {
  auto it = buttons_.find(id);
  if (it == buttons_.end()) return nullptr;
  const Button& b = it->second;
  const SkinBitmap* chosen = b.normal.get();
  if (!IsEnabled(id)) {
    if (const SkinBitmap* image = b.disabled.Get()) chosen = image;
  } else if (b.hover_ && b.pressed_) {
    if (const SkinBitmap* image = b.pressed.Get()) chosen = image;
  } else if (b.hover_) {
    if (const SkinBitmap* image = b.hover.Get()) chosen = image;
  }
  return chosen;
}

bool Win32Controls::Hover(int id) const {
  auto it = buttons_.find(id);
  return it != buttons_.end() && it->second.hover_;
}

bool Win32Controls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      int id = static_cast<int>(item->CtlID);
      if (!buttons_.count(id)) return false;
      // The face under the button first: the pictures have transparent parts.
      if (paintFace_) paintFace_(item->hDC, item->rcItem, item->hwndItem);
      const SkinBitmap* image = ChosenImage(id);
      if (image) image->Draw(item->hDC, 0, 0);
      if (HasFocusMark(id))
        DrawFocusMark(item->hDC, image ? image->Width() : item->rcItem.right, image ? image->Height() : item->rcItem.bottom);
      *result = TRUE;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND child = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      for (const auto& [id, c] : colors_) {
        if (Handle(id) != child) continue;
        SetTextColor(dc, c.foreground);
        SetBkColor(dc, c.background);
        *result = reinterpret_cast<LRESULT>(c.brush);
        return true;
      }
      if (message == WM_CTLCOLOREDIT) return false;
      // Radios and buttons are drawn over the face: no background of their own.
      SetBkMode(dc, TRANSPARENT);
      *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (HIWORD(wParam) == BN_CLICKED && Exists(id) && !buttons_.count(id)) {
        if (onCommand_) onCommand_(id);
        *result = 0;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool Win32Controls::HasFocusMark(int id) const {
  auto it = buttons_.find(id);
  HWND hwnd = Handle(id);
  return it != buttons_.end() && it->second.focusAllowed && hwnd && GetFocus() == hwnd && IsWindowEnabled(hwnd) &&
         IsWindowVisible(hwnd);
}

LRESULT CALLBACK Win32Controls::KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
  auto* controls = reinterpret_cast<Win32Controls*>(self);
  int id = GetDlgCtrlID(hwnd);
  bool button = controls->buttons_.count(id) != 0;
  switch (message) {
    case WM_KEYDOWN:
      // A focused page button is pressed by Enter or Space, as a click released over it.
      if (button && (wParam == VK_RETURN || wParam == VK_SPACE)) {
        Button& b = controls->buttons_[id];
        if (b.callback && IsWindowEnabled(hwnd)) {
          b.callback(b.context, b.value, LeftDown, nullptr, 0, 0, 0);
          b.callback(b.context, b.value, LeftUp, nullptr, 0, 0, 0);
        }
        return 0;
      }
      // Enter, Escape and Tab are the dialog's, not the field's.
      if (IsDialogKey(wParam)) {
        SendMessageW(controls->dialog_, WM_KEYDOWN, wParam, lParam);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (button && wParam == VK_SPACE) return 0;  // no click of the system's own
      break;
    case WM_CHAR:
      // The characters of those keys type nothing (an edit would beep).
      if (IsDialogChar(wParam) || (button && wParam == ' ')) return 0;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (button) ::InvalidateRect(hwnd, nullptr, FALSE);  // the focus mark comes or goes
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Controls::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
  int id = GetDlgCtrlID(hwnd);
  return reinterpret_cast<Win32Controls*>(self)->OnButtonMessage(hwnd, id, message, wParam, lParam);
}

void Win32Controls::SetHover(int id, bool hover) {
  Button& b = buttons_[id];
  // The mouse sends a stream of moves; only a real change causes a repaint.
  if (b.hover_ == hover) return;
  b.hover_ = hover;
  ::InvalidateRect(Handle(id), nullptr, FALSE);
}

LRESULT Win32Controls::OnButtonMessage(HWND hwnd, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  // The reference stays valid if a callback adds other buttons, because a std::map does not move
  // its elements.
  Button& b = buttons_[id];
  // The coordinates depend on the event: moves report screen positions, presses and releases
  // positions within the button, and leaving reports 0, 0.
  auto notify = [&](SkinButtonEvent kind, int x, int y) {
    if (b.callback) b.callback(b.context, b.value, kind, nullptr, static_cast<unsigned>(wParam), x, y);
  };
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // never erased: the face shows through
    case WM_LBUTTONDBLCLK:
      // The changed message goes on to the second switch, so two quick clicks report down, up,
      // down, up.
      message = WM_LBUTTONDOWN;  // a double click is a simple press
      break;
    case WM_MOUSEMOVE: {
      LRESULT r = DefSubclassProc(hwnd, message, wParam, lParam);
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      // While the button holds the mouse capture, moves arrive from outside it as well, so the
      // window really under the pointer decides the hover state.
      if (WindowFromPoint(p) == hwnd) {
        if (!b.hover_) {
          SetHover(id, true);
          // A leave request serves once, so it is made anew each time hovering starts.
          TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&track);
        }
      } else {
        SetHover(id, false);
      }
      notify(MouseMove, p.x, p.y);
      return r;
    }
    case WM_MOUSELEAVE:
      SetHover(id, false);
      notify(MouseLeave, 0, 0);
      return 0;
    case WM_KILLFOCUS:
    case WM_CANCELMODE: {
      LRESULT r = DefSubclassProc(hwnd, message, wParam, lParam);
      // Hover is dropped here, and the next mouse move over the button brings it back.
      SetHover(id, false);
      return r;
    }
    default:
      break;
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // The button class acts first, taking the capture on a left press and freeing it on release,
      // so the callback runs after that.
      LRESULT r = DefSubclassProc(hwnd, message, wParam, lParam);
      if (message == WM_LBUTTONDOWN) b.pressed_ = true;
      if (message == WM_LBUTTONUP) b.pressed_ = false;
      // These macros keep the sign: a release 3 pixels left of the button gives x = -3, where
      // LOWORD would give 65533.
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // A click counts only when released over the button itself.
      RECT client;
      GetClientRect(hwnd, &client);
      bool inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
      SkinButtonEvent kind = message == WM_LBUTTONDOWN ? LeftDown
                             : message == WM_LBUTTONUP ? LeftUp
                             : message == WM_RBUTTONDOWN ? RightDown
                                                         : RightUp;
      // On a button 80 wide, x from 0 to 79 is inside. A left release elsewhere is not reported,
      // though the pressed state has already been cleared.
      if (kind != LeftUp || inside) notify(kind, x, y);
      return r;
    }
    default:
      return DefSubclassProc(hwnd, message, wParam, lParam);
  }
}
