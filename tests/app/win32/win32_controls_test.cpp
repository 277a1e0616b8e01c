// The wizard's window and controls on Win32, run under Wine on a virtual display: the
// window's region is the shape bitmap's runs, the controls answer the dialog's vocabulary
// by id, and the skin buttons take their size and pictures from the resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <cstdlib>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_types.h"
#include "app/win32/dialog_window_win32.h"
#undef FindResource
#include "platform/resource.h"
#include "platform/win32/png_bgra.h"

namespace {

// Sends what the window system has queued to the window procedures.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

long long RegionArea(HRGN region) {
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<unsigned char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (!GetRegionData(region, size, data)) return -1;
  long long area = 0;
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    area += static_cast<long long>(rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
  return area;
}

class Win32DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create());
    controls = window.Controls();
    ASSERT_NE(nullptr, controls);
  }
  Win32DialogWindow window;
  Win32Controls* controls = nullptr;
};

TEST_F(Win32DialogTest, WindowIsAShapedPopupWithATaskbarEntry) {
  HWND hwnd = window.Handle();
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
  const ShapeBitmap& shape = window.Shape();
  ASSERT_EQ(683, shape.width);
  ASSERT_EQ(393, shape.height);
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(683, r.right - r.left);
  EXPECT_EQ(393, r.bottom - r.top);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) / 2 - 683 / 2, r.left);

  // The window's region covers exactly the non-magenta pixels: the runs' area, and
  // nothing at a magenta corner.
  long long runs = 0;
  for (const ShapeRect& s : shape.rects) runs += static_cast<long long>(s.width) * s.height;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(hwnd, region));
  EXPECT_EQ(runs, RegionArea(region));
  EXPECT_LT(runs, 683LL * 393);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 341, 196));
  DeleteObject(region);
}

TEST_F(Win32DialogTest, ControlsAnswerByIdLikeTheDialogExpects) {
  controls->CreateEdit(IDC_EDIT_LOGIN, CRect(235, 190, 600, 210), EditKind::Plain);
  controls->CreateEdit(IDC_EDIT_PASSWORD, CRect(235, 220, 600, 240), EditKind::Password);
  controls->CreateRadio(IDC_RADIO_CODE, CRect(180, 50, 550, 70), "Code d'acc\xe8s");
  controls->CreateRadio(IDC_RADIO_IDENT, CRect(180, 115, 550, 135), "Identification");
  controls->CreateProgress(IDC_PROGRESS, CRect(175, 240, 575, 260));
  EXPECT_TRUE(controls->Exists(IDC_EDIT_LOGIN));
  EXPECT_FALSE(controls->Exists(IDC_EDIT_CODE));
  EXPECT_TRUE(GetWindowLongW(controls->Handle(IDC_EDIT_PASSWORD), GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(0x2022, SendMessageW(controls->Handle(IDC_EDIT_PASSWORD), EM_GETPASSWORDCHAR, 0, 0));

  // Texts cross in Windows-1252 both ways.
  controls->SetText(IDC_EDIT_LOGIN, "h\xe9l\xe8ne@trevan.example");
  EXPECT_EQ("h\xe9l\xe8ne@trevan.example", controls->Text(IDC_EDIT_LOGIN));
  wchar_t wide[64] = {};
  GetWindowTextW(controls->Handle(IDC_EDIT_LOGIN), wide, 64);
  EXPECT_EQ(0xE9, wide[1]);

  EXPECT_EQ(CRect(235, 190, 600, 210), controls->Rect(IDC_EDIT_LOGIN));
  controls->Move(IDC_EDIT_LOGIN, CRect(240, 191, 590, 211));
  EXPECT_EQ(CRect(240, 191, 590, 211), controls->Rect(IDC_EDIT_LOGIN));
  EXPECT_FALSE(controls->Place(IDC_EDIT_LOGIN, CRect(240, 191, 590, 211)));

  EXPECT_TRUE(controls->IsVisible(IDC_EDIT_LOGIN));
  controls->Show(IDC_EDIT_LOGIN, false);
  EXPECT_FALSE(controls->IsVisible(IDC_EDIT_LOGIN));
  controls->Enable(IDC_EDIT_PASSWORD, false);
  EXPECT_FALSE(controls->IsEnabled(IDC_EDIT_PASSWORD));
  EXPECT_FALSE(controls->CanFocus(IDC_EDIT_PASSWORD));

  // One radio of the group at a time; choosing one by a click is reported by id.
  int chosen = 0;
  controls->SetCommandHandler([&](int id) { chosen = id; });
  controls->SetCheck(IDC_RADIO_CODE, true);
  controls->SetCheck(IDC_RADIO_IDENT, true);
  EXPECT_FALSE(controls->IsChecked(IDC_RADIO_CODE));
  EXPECT_TRUE(controls->IsChecked(IDC_RADIO_IDENT));
  SendMessageW(controls->Handle(IDC_RADIO_CODE), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(IDC_RADIO_CODE, chosen);

  // The bar keeps to its range.
  controls->SetProgress(IDC_PROGRESS, 42);
  EXPECT_EQ(42, controls->ProgressPosition(IDC_PROGRESS));
  controls->SetProgress(IDC_PROGRESS, 150);
  EXPECT_EQ(100, controls->ProgressPosition(IDC_PROGRESS));
}

int g_lastEvent = -1;
int RecordEvent(void*, int, SkinButtonEvent kind, SkinButton*, unsigned, int, int) {
  g_lastEvent = kind;
  return 0;
}

TEST_F(Win32DialogTest, SkinButtonsTakeTheirPicturesFromTheResources) {
  ASSERT_TRUE(controls->CreateButton(IDC_BTN_NEXT, "BNEXT", 500, 300, &RecordEvent, nullptr, 0));
  EXPECT_EQ(CRect(500, 300, 626, 342), controls->Rect(IDC_BTN_NEXT));
  EXPECT_TRUE(GetWindowLongW(controls->Handle(IDC_BTN_NEXT), GWL_STYLE) & BS_OWNERDRAW);
  // Without its normal picture a button does not exist.
  EXPECT_FALSE(controls->CreateButton(IDC_BTN_END, "NOSUCHBUTTON", 400, 300, &RecordEvent, nullptr, 0));
  EXPECT_FALSE(controls->Exists(IDC_BTN_END));

  ASSERT_TRUE(controls->CreateButton(IDC_BTN_END, "BEND", 400, 300, &RecordEvent, nullptr, 0));
  EXPECT_EQ(260, controls->ChosenImage(IDC_BTN_END)->Width());
  // A smaller picture keeps the button's window.
  controls->SetImages(IDC_BTN_END, "BINSTALLFINISHED_ON", "BINSTALLFINISHED_OV");
  EXPECT_EQ(126, controls->ChosenImage(IDC_BTN_END)->Width());
  EXPECT_EQ(CRect(400, 300, 660, 342), controls->Rect(IDC_BTN_END));

  // A press and a release over the button reach the callback.
  HWND next = controls->Handle(IDC_BTN_NEXT);
  SendMessageW(next, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(LeftDown, g_lastEvent);
  SendMessageW(next, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(LeftUp, g_lastEvent);
  // Released outside: no click.
  g_lastEvent = -1;
  SendMessageW(next, WM_LBUTTONUP, 0, MAKELPARAM(-20, 5));
  EXPECT_EQ(-1, g_lastEvent);

  // Buttons are in the Tab order only when allowed. Hover follows what is under the
  // pointer: this window goes to the bottom-right corner, on top, where the centred
  // windows of other tests running meanwhile never cover its Next button.
  SetWindowPos(window.Handle(), HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - 683, GetSystemMetrics(SM_CYSCREEN) - 393,
               0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  Pump();
  // The pointer over the button shows its hover picture; leaving restores the normal one.
  const SkinBitmap* normal = controls->ChosenImage(IDC_BTN_NEXT);
  SendMessageW(next, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(controls->Hover(IDC_BTN_NEXT));
  EXPECT_NE(normal, controls->ChosenImage(IDC_BTN_NEXT));
  EXPECT_EQ(MouseMove, g_lastEvent);
  SendMessageW(next, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(controls->Hover(IDC_BTN_NEXT));
  EXPECT_EQ(normal, controls->ChosenImage(IDC_BTN_NEXT));
  EXPECT_EQ(MouseLeave, g_lastEvent);
  // A disabled button shows its normal picture (there is no "_OF" one) and no hover.
  controls->Enable(IDC_BTN_NEXT, false);
  SendMessageW(next, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(normal, controls->ChosenImage(IDC_BTN_NEXT));
  controls->Enable(IDC_BTN_NEXT, true);
  EXPECT_FALSE(controls->CanFocus(IDC_BTN_NEXT));
  controls->AllowFocus(IDC_BTN_NEXT, true);
  EXPECT_TRUE(controls->CanFocus(IDC_BTN_NEXT));
}

// The face as the Linux build shows it: the picture blended once over the fill, then the
// logo blended over that, both from the straight pixels of the PNG.
void BlendOver(const std::vector<unsigned char>& bgra, int w, int h, int atX, int atY, std::vector<int>* face,
               int faceW, int faceH) {
  for (int y = 0; y < h && atY + y < faceH; ++y)
    for (int x = 0; x < w && atX + x < faceW; ++x) {
      const unsigned char* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
      int* q = &(*face)[(static_cast<size_t>(atY + y) * faceW + atX + x) * 3];
      for (int k = 0; k < 3; ++k) q[k] = (p[k] * p[3] + q[k] * (255 - p[3]) + 127) / 255;
    }
}

// A 32-bit top-down memory bitmap selected into its own device context.
struct MemoryBitmap {
  MemoryBitmap(int width, int height) : dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<const unsigned char*>(p);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryBitmap() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  const unsigned char* bits = nullptr;  // BGRA rows
};

// A child's client area painted through WM_PRINTCLIENT into memory: what it draws,
// whatever else the screen shows.
std::vector<COLORREF> PrintClient(HWND child, int* width) {
  RECT r;
  GetClientRect(child, &r);
  MemoryBitmap memory(r.right, r.bottom);
  SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.dc), PRF_CLIENT);
  GdiFlush();
  std::vector<COLORREF> pixels;
  const unsigned char* p = memory.bits;
  for (int i = 0; i < r.right * r.bottom; ++i) pixels.push_back(RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]));
  *width = r.right;
  return pixels;
}

TEST_F(Win32DialogTest, TheProgressBarIsFlatInTheSkinsColours) {
  controls->CreateProgress(IDC_PROGRESS, CRect(175, 240, 575, 260));
  controls->SetProgress(IDC_PROGRESS, 40);
  int w = 0;
  std::vector<COLORREF> pixels = PrintClient(controls->Handle(IDC_PROGRESS), &w);
  ASSERT_EQ(400, w);
  ASSERT_EQ(400u * 20, pixels.size());
  const COLORREF bar = RGB(0x1A, 0x8B, 0x9C), track = RGB(0xDD, 0xE6, 0xEA);
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {{0, 0, bar}, {159, 10, bar}, {160, 10, track}, {399, 19, track}, {399, 0, track}};
  for (const Probe& p : probes) EXPECT_EQ(p.colour, pixels[p.y * w + p.x]) << p.x << "," << p.y;
}

// What the dialog window was handed of the keys.
std::vector<WPARAM> g_keys;

TEST_F(Win32DialogTest, EnterEscapeAndTabReachTheDialogFromEveryControl) {
  controls->CreateEdit(IDC_EDIT_LOGIN, CRect(235, 190, 600, 210), EditKind::Plain);
  controls->CreateRadio(IDC_RADIO_CODE, CRect(180, 50, 550, 70), "Code");
  ASSERT_TRUE(controls->CreateButton(IDC_BTN_NEXT, "BNEXT", 500, 300, &RecordEvent, nullptr, 0));
  window.onKey = [](WPARAM key) {
    g_keys.push_back(key);
    return true;
  };
  for (int id : {IDC_EDIT_LOGIN, IDC_RADIO_CODE, IDC_BTN_NEXT}) {
    g_keys.clear();
    HWND child = controls->Handle(id);
    for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_TAB}) {
      if (id == IDC_BTN_NEXT && key == VK_RETURN) continue;  // the button's own (below)
      SendMessageW(child, WM_KEYDOWN, key, 1);
      SendMessageW(child, WM_CHAR, key == VK_ESCAPE ? 0x1B : key == VK_TAB ? '\t' : '\r', 1);
    }
    std::vector<WPARAM> expected = {VK_RETURN, VK_ESCAPE, VK_TAB};
    if (id == IDC_BTN_NEXT) expected = {VK_ESCAPE, VK_TAB};
    EXPECT_EQ(expected, g_keys) << id;
  }
  // The field typed none of them.
  EXPECT_EQ("", controls->Text(IDC_EDIT_LOGIN));
  SendMessageW(controls->Handle(IDC_EDIT_LOGIN), WM_CHAR, 'a', 1);
  EXPECT_EQ("a", controls->Text(IDC_EDIT_LOGIN));

  // A page button is pressed by Enter and by Space, as a click released over it.
  for (WPARAM key : {VK_RETURN, VK_SPACE}) {
    g_lastEvent = -1;
    SendMessageW(controls->Handle(IDC_BTN_NEXT), WM_KEYDOWN, key, 1);
    EXPECT_EQ(LeftUp, g_lastEvent) << key;
  }
  // Not while disabled.
  controls->Enable(IDC_BTN_NEXT, false);
  g_lastEvent = -1;
  SendMessageW(controls->Handle(IDC_BTN_NEXT), WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(-1, g_lastEvent);
}

TEST_F(Win32DialogTest, TheFaceHasThePixelsOfTheLinuxBuild) {
  const int w = window.Shape().width, h = window.Shape().height;
  MemoryBitmap memory(w, h);
  ASSERT_NE(nullptr, memory.bitmap);
  window.PaintFace(memory.dc, 0, 0, w, h);
  GdiFlush();

  std::vector<int> expected(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < expected.size(); i += 3) {
    expected[i] = GetBValue(kFaceFill);
    expected[i + 1] = GetGValue(kFaceFill);
    expected[i + 2] = GetRValue(kFaceFill);
  }
  struct Layer {
    const char* name;
    int x, y;
  } layers[] = {{"IDR_BACKGR1", 0, 0}, {"IDR_LOGO", 20, 20}};
  for (const Layer& l : layers) {
    ResourceBytes png = FindResource("PNG", l.name);
    ASSERT_TRUE(png) << l.name;
    std::vector<unsigned char> bgra;
    int pw = 0, ph = 0;
    ASSERT_TRUE(DecodePngBgra(png.data, png.size, false, &bgra, &pw, &ph)) << l.name;
    BlendOver(bgra, pw, ph, l.x, l.y, &expected, w, h);
  }
  // The window system blends premultiplied pixels: one rounding step apart at most (about
  // 200 of the 800 000 channel values are).
  const unsigned char* got = memory.bits;
  int worst = 0;
  long long off = 0;
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 3; ++k) {
      int d = std::abs(got[i * 4 + k] - expected[i * 3 + k]);
      worst = std::max(worst, d);
      off += d > 0;
    }
  EXPECT_LE(worst, 1) << off << " channel values differ";
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

AccessibleItem Item(int id, AccessibleRole role, const std::string& name, int x = 0, int y = 0) {
  AccessibleItem item;
  item.id = id;
  item.role = role;
  item.name = name;
  item.x = x;
  item.y = y;
  return item;
}

// What a screen reader finds: the image buttons named by their caption (the window text
// the system's accessibility proxy of a button reads), the painted texts as text controls
// at their place drawing nothing, all in the page's reading order; a text the page no
// longer shows is gone for the reader too.
TEST_F(Win32DialogTest, ReadersFindTheCaptionsAndThePaintedTextsInReadingOrder) {
  ASSERT_TRUE(controls->CreateButton(IDC_BTN_PREV, "BPREV", 175, 300, nullptr, nullptr, 0));
  ASSERT_TRUE(controls->CreateButton(IDC_BTN_NEXT, "BNEXT", 500, 300, nullptr, nullptr, 0));
  controls->CreateEdit(IDC_EDIT_LOGIN, CRect(260, 190, 550, 210), EditKind::Plain);
  std::vector<AccessibleItem> items = {
      Item(1, AccessibleRole::Heading, "Installation", 175, 80),
      Item(2, AccessibleRole::Label, "Saisissez votre email", 175, 130),
      Item(100 + IDC_EDIT_LOGIN, AccessibleRole::Label, "Email", 200, 190),
      Item(IDC_EDIT_LOGIN, AccessibleRole::Entry, "Email"),
      Item(3, AccessibleRole::Alert, "Erreur d'identification : mot de passe incorrect", 175, 260),
      Item(IDC_BTN_NEXT, AccessibleRole::PushButton, "Suivant"),
      Item(IDC_BTN_PREV, AccessibleRole::PushButton, "Pr\xC3\xA9" "c\xC3\xA9" "dent"),
  };
  controls->DescribeForReaders(items);
  HWND next = controls->Handle(IDC_BTN_NEXT), prev = controls->Handle(IDC_BTN_PREV);
  EXPECT_EQ(TextOf(next), L"Suivant");
  EXPECT_EQ(TextOf(prev), L"Pr\u00e9c\u00e9dent");
  HWND title = controls->ReaderText(1), alert = controls->ReaderText(3);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(TextOf(title), L"Installation");
  RECT r;
  GetWindowRect(title, &r);
  EXPECT_EQ(r.right - r.left, 0);  // draws nothing over the face
  POINT at = {r.left, r.top};
  ScreenToClient(window.Handle(), &at);
  EXPECT_EQ(at.x, 175);
  EXPECT_EQ(at.y, 80);

  // The children's order is the reading order.
  std::vector<HWND> expected = {title, controls->ReaderText(2), controls->ReaderText(100 + IDC_EDIT_LOGIN),
                                controls->Handle(IDC_EDIT_LOGIN), alert, next, prev};
  std::vector<HWND> order;
  for (HWND child = GetWindow(window.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (std::find(expected.begin(), expected.end(), child) != expected.end()) order.push_back(child);
  EXPECT_EQ(order, expected);

  // The next page has no message line: the reader no longer finds it.
  items.erase(items.begin() + 4);
  controls->DescribeForReaders(items);
  EXPECT_EQ(controls->ReaderText(3), nullptr);
  EXPECT_FALSE(GetWindowLongW(alert, GWL_STYLE) & WS_VISIBLE);
}

}  // namespace
