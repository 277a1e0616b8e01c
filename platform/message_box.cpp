#include "platform/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <iconv.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kMargin = 15;
constexpr int kMaxTextWidth = 440;
constexpr int kMinTextWidth = 200;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kFontSize = 14;

// Program texts are Windows-1252; FLTK draws UTF-8.
std::string ToUtf8(const char* text) {
  std::string in = text ? text : "";
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
  if (cd == (iconv_t)-1) return in;
  std::string out;
  char buffer[1024];
  char* src = in.data();
  size_t left = in.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, dst - buffer);
    if (r == (size_t)-1 && dst == buffer) {
      // A byte with no mapping (0x81, 0x8D, ...): show it as "?" and go on.
      out.push_back('?');
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

// Widget labels parse "@" as the start of a symbol.
std::string EscapeSymbols(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '@') out.push_back('@');
    out.push_back(c);
  }
  return out;
}

bool EnsureDisplay() {
  if (fl_display) return true;
  // fl_open_display() ends the process when there is no X server; try first.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  fl_open_display(d);
  return true;
}

void CloseWindow(Fl_Widget* w, void*) {
  Fl_Window* win = w->as_window() ? w->as_window() : w->window();
  if (win) win->hide();
}

}  // namespace

void MessageBox(const char* title, const char* text) {
  std::string caption = ToUtf8(title);
  std::string body = ToUtf8(text);
  if (!EnsureDisplay()) {
    // Without a display the message still reaches the person who started the program.
    fprintf(stderr, "%s: %s\n", caption.c_str(), body.c_str());
    return;
  }
  fl_font(FL_HELVETICA, kFontSize);
  int textW = kMaxTextWidth, textH = 0;
  fl_measure(body.c_str(), textW, textH, 0);
  if (textW < kMinTextWidth) textW = kMinTextWidth;
  const int winW = textW + 2 * kMargin;
  const int winH = textH + 3 * kMargin + kButtonHeight;

  Fl_Window win(winW, winH);
  win.copy_label(caption.c_str());
  Fl_Box box(kMargin, kMargin, textW, textH);
  box.copy_label(EscapeSymbols(body).c_str());
  box.labelfont(FL_HELVETICA);
  box.labelsize(kFontSize);
  box.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
  Fl_Return_Button ok((winW - kButtonWidth) / 2, winH - kMargin - kButtonHeight, kButtonWidth,
                      kButtonHeight, "OK");
  ok.callback(CloseWindow);
  win.callback(CloseWindow);
  win.end();
  win.set_modal();
  win.position((Fl::w() - winW) / 2, (Fl::h() - winH) / 2);
  win.show();
  while (win.shown()) Fl::wait();
}
