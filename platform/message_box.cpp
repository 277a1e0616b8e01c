#include "platform/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <iconv.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

int g_percent = 100;

// The design sizes at the display scale.
int Scaled(int design) { return (design * g_percent + 50) / 100; }
constexpr int kDesignMargin = 15, kDesignMaxTextWidth = 440, kDesignMinTextWidth = 200, kDesignButtonWidth = 90,
              kDesignButtonHeight = 25, kDesignFontSize = 14;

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

// The window of both boxes: the text wrapped, the buttons centred in a row under it. The
// last button is the default one. Returns the index of the button pressed, -1 when the
// window was closed (or Escape pressed).
int RunBox(const char* title, const char* text, const std::vector<std::string>& labels) {
  std::string caption = ToUtf8(title);
  std::string body = ToUtf8(text);
  if (!EnsureDisplay()) {
    // Without a display the message still reaches the person who started the program.
    fprintf(stderr, "%s: %s\n", caption.c_str(), body.c_str());
    return -1;
  }
  const int kMargin = Scaled(kDesignMargin), kMaxTextWidth = Scaled(kDesignMaxTextWidth),
            kMinTextWidth = Scaled(kDesignMinTextWidth), kButtonWidth = Scaled(kDesignButtonWidth),
            kButtonHeight = Scaled(kDesignButtonHeight), kFontSize = Scaled(kDesignFontSize);
  fl_font(FL_HELVETICA, kFontSize);
  int textW = kMaxTextWidth, textH = 0;
  fl_measure(body.c_str(), textW, textH, 0);
  const int count = static_cast<int>(labels.size());
  const int rowW = count * kButtonWidth + (count - 1) * kMargin;
  if (textW < kMinTextWidth) textW = kMinTextWidth;
  if (textW < rowW) textW = rowW;
  const int winW = textW + 2 * kMargin;
  const int winH = textH + 3 * kMargin + kButtonHeight;

  int pressed = -1;
  Fl_Window win(winW, winH);
  win.copy_label(caption.c_str());
  Fl_Box box(kMargin, kMargin, textW, textH);
  box.copy_label(EscapeSymbols(body).c_str());
  box.labelfont(FL_HELVETICA);
  box.labelsize(kFontSize);
  box.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
  std::vector<std::unique_ptr<Fl_Button>> buttons;
  struct Choice {
    int* pressed;
    int index;
  };
  std::vector<Choice> choices(labels.size());
  int x = (winW - rowW) / 2;
  for (int i = 0; i < count; ++i) {
    const int y = winH - kMargin - kButtonHeight;
    std::unique_ptr<Fl_Button> b;
    if (i == count - 1) b = std::make_unique<Fl_Return_Button>(x, y, kButtonWidth, kButtonHeight);
    else b = std::make_unique<Fl_Button>(x, y, kButtonWidth, kButtonHeight);
    b->copy_label(EscapeSymbols(ToUtf8(labels[i].c_str())).c_str());
    b->labelsize(kFontSize);
    choices[i] = Choice{&pressed, i};
    b->callback(
        [](Fl_Widget* w, void* data) {
          auto* c = static_cast<Choice*>(data);
          *c->pressed = c->index;
          CloseWindow(w, nullptr);
        },
        &choices[i]);
    buttons.push_back(std::move(b));
    x += kButtonWidth + kMargin;
  }
  win.callback(CloseWindow);
  win.end();
  win.set_modal();
  win.position((Fl::w() - winW) / 2, (Fl::h() - winH) / 2);
  win.show();
  // The default button has the focus, so Space and Enter answer with it.
  if (!buttons.empty()) buttons.back()->take_focus();
  while (win.shown()) Fl::wait();
  return pressed;
}

}  // namespace

void SetMessageBoxScale(int percent) { g_percent = percent > 0 ? percent : 100; }

void MessageBox(const char* title, const char* text) { RunBox(title, text, {"OK"}); }

bool AskYesNo(const char* title, const char* text, const char* yesLabel, const char* noLabel) {
  return RunBox(title, text, {yesLabel ? yesLabel : "", noLabel ? noLabel : ""}) == 0;
}
