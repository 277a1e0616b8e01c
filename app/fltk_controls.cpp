#include "app/fltk_controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "app/color_edit.h"
#include "app/dialog_fonts.h"
#include "app/dialog_window.h"
#include "app/skin_button.h"
#include "app/skin_image.h"
#include "app/transparent_radio.h"
#include "platform/text_codec.h"

namespace {

// FLTK takes red, green and blue from the upper three bytes and wants the lowest at zero:
// 0xDDE6EA00 is 221, 230, 234.
constexpr Fl_Color kProgressTrack = 0xDDE6EA00;
constexpr Fl_Color kProgressBar = 0x1A8B9C00;
constexpr int kProgressMax = 100;

// Widget labels parse "@" as the start of a symbol; a text shows it as it is.
std::string LabelText(const std::string& text) {
  // Doubling is FLTK's escape, so "a@b" is stored as "a@@b" and drawn as "a@b".
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return Cp1252ToUtf8(out);
}

// Matches the plain, masked and coloured fields alike, since they all derive from Fl_Input; a null
// widget gives null.
Fl_Input* AsInput(Fl_Widget* w) { return dynamic_cast<Fl_Input*>(w); }

}  // namespace

FltkControls::FltkControls(DialogWindow* window) : window_(window) {}

FltkControls::~FltkControls() {
  Fl::remove_timeout(&FltkControls::TimerFired, this);
  // The buttons with their images; every other control goes with the window.
  for (auto& [id, widget] : widgets_) {
    auto* button = dynamic_cast<SkinButton*>(widget);
    if (!button) continue;
    if (window_) window_->remove(button);
    delete button;
    widget = nullptr;
  }
}

// The window owns the widget from here on and the map only borrows it. Callers check window_
// first, as it is used unchecked.
void FltkControls::Add(int id, Fl_Widget* widget) {
  widgets_[id] = widget;
  window_->add(widget);
}

Fl_Widget* FltkControls::Widget(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

SkinButton* FltkControls::Button(int id) const { return dynamic_cast<SkinButton*>(Widget(id)); }

bool FltkControls::Exists(int id) const { return Widget(id) != nullptr; }

void FltkControls::SetCommandHandler(std::function<void(int id)> handler) { onCommand_ = std::move(handler); }

// --- Creation --------------------------------------------------------------------------

void FltkControls::CreateEdit(int id, const CRect& designRect, EditKind kind) {
  if (Exists(id)) {
    Move(id, designRect);
    return;
  }
  if (!window_) return;
  const CRect rect = scale_.Px(designRect);
  Fl_Input* field = nullptr;
  if (kind == EditKind::Colored) {
    field = new ColorEdit(rect.left, rect.top, rect.Width(), rect.Height());
  } else {
    field = kind == EditKind::Password ? new Fl_Secret_Input(rect.left, rect.top, rect.Width(), rect.Height())
                                       : new Fl_Input(rect.left, rect.top, rect.Width(), rect.Height());
    field->box(FL_FLAT_BOX);
    field->color(ToFlColor(kWindowColor));
  }
  field->textfont(kBodyFont);
  field->textsize(scale_.Px(kControlFontSize));
  Add(id, field);
}

void FltkControls::CreateRadio(int id, const CRect& designRect, const std::string& text) {
  if (Exists(id)) {
    Move(id, designRect);
    return;
  }
  if (!window_) return;
  const CRect rect = scale_.Px(designRect);
  auto* radio = new TransparentRadio(rect.left, rect.top, rect.Width(), rect.Height());
  radio->copy_label(LabelText(text).c_str());
  radio->labelfont(kBodyFont);
  radio->labelsize(scale_.Px(kControlFontSize));
  radio->callback(
      [](Fl_Widget* widget, void* data) {
        auto* self = static_cast<FltkControls*>(data);
        for (const auto& [id, w] : self->widgets_)
          if (w == widget && self->onCommand_) self->onCommand_(id);
      },
      this);
  Add(id, radio);
}

void FltkControls::CreateProgress(int id, const CRect& designRect) {
  if (Exists(id)) {
    Move(id, designRect);
    return;
  }
  if (!window_) return;
  const CRect rect = scale_.Px(designRect);
  auto* progress = new Fl_Progress(rect.left, rect.top, rect.Width(), rect.Height());
  progress->box(FL_FLAT_BOX);
  progress->color(kProgressTrack);
  progress->selection_color(kProgressBar);
  progress->minimum(0);
  progress->maximum(kProgressMax);
  Add(id, progress);
}

bool FltkControls::CreateButton(int id, const char* baseName, int x, int y, OnSkinButtonEvent callback,
                                void* context, int value) {
  SkinButton* button = Button(id);
  if (!button && window_) {
    button = ::CreateSkinButton(window_, baseName, id, scale_.Px(x), scale_.Px(y));
    if (button) widgets_[id] = button;
  }
  if (button) button->SetCallback(callback, context, value);
  return button != nullptr;
}

// --- State -----------------------------------------------------------------------------

void FltkControls::Show(int id, bool show) {
  Fl_Widget* w = Widget(id);
  // An unchanged state returns early and costs no repaint.
  if (!w || (w->visible() != 0) == show) return;
  if (show) w->show();
  else w->hide();
  // Buttons and radios are transparent: the face under them is repainted either way.
  InvalidateRect(Rect(id));
}

void FltkControls::Enable(int id, bool enable) {
  Fl_Widget* w = Widget(id);
  if (!w || (w->active() != 0) == enable) return;
  if (enable) w->activate();
  else w->deactivate();
  InvalidateRect(Rect(id));
}

// Reads the control's own flag only: a shown control in a window not yet shown counts as visible
// here, but not in CanFocus.
bool FltkControls::IsVisible(int id) const {
  Fl_Widget* w = Widget(id);
  return w && w->visible();
}

bool FltkControls::IsEnabled(int id) const {
  Fl_Widget* w = Widget(id);
  return w && w->active();
}

void FltkControls::Move(int id, const CRect& designRect) {
  Fl_Widget* w = Widget(id);
  if (!w) return;
  const CRect old(w->x(), w->y(), w->x() + w->w(), w->y() + w->h());
  const CRect rect = scale_.Px(designRect);
  if (old == rect) return;
  w->resize(rect.left, rect.top, rect.Width(), rect.Height());
  InvalidatePx(old);
  InvalidatePx(rect);
}

bool FltkControls::Place(int id, const CRect& designRect) {
  Fl_Widget* w = Widget(id);
  const CRect rect = scale_.Px(designRect);
  if (!w || CRect(w->x(), w->y(), w->x() + w->w(), w->y() + w->h()) == rect) return false;
  w->resize(rect.left, rect.top, rect.Width(), rect.Height());
  return true;
}

CRect FltkControls::Rect(int id) const {
  Fl_Widget* w = Widget(id);
  if (!w) return CRect();
  return scale_.Design(CRect(w->x(), w->y(), w->x() + w->w(), w->y() + w->h()));
}

// --- Content ---------------------------------------------------------------------------

std::string FltkControls::Text(int id) const {
  Fl_Input* input = AsInput(Widget(id));
  if (!input || !input->value()) return std::string();
  return Utf8ToCp1252(input->value());
}

void FltkControls::SetText(int id, const std::string& text) {
  // The field copies the text, so the temporary may go afterwards.
  if (Fl_Input* input = AsInput(Widget(id))) input->value(Cp1252ToUtf8(text).c_str());
}

void FltkControls::SelectAll(int id) {
  // Caret at the end and mark at 0 select the whole text.
  if (Fl_Input* input = AsInput(Widget(id))) input->position(input->size(), 0);
}

void FltkControls::SetColors(int id, COLORREF background, COLORREF foreground) {
  if (auto* edit = dynamic_cast<ColorEdit*>(Widget(id))) {
    edit->SetBackgroundColor(background);
    edit->SetForegroundColor(foreground);
  }
}

void FltkControls::SetCheck(int id, bool checked) {
  auto* radio = dynamic_cast<TransparentRadio*>(Widget(id));
  if (!radio) return;
  // setonly() also clears the other radio buttons of the same parent, so the window's radios act
  // as one group. Neither branch runs the command handler.
  if (checked) radio->setonly();
  else radio->value(0);
}

bool FltkControls::IsChecked(int id) const {
  auto* radio = dynamic_cast<TransparentRadio*>(Widget(id));
  return radio && radio->value();
}

void FltkControls::SetProgress(int id, int position) {
  auto* progress = dynamic_cast<Fl_Progress*>(Widget(id));
  if (!progress) return;
  // FLTK would draw a value past the range beyond its own edge.
  if (position < 0) position = 0;
  if (position > kProgressMax) position = kProgressMax;
  progress->minimum(0);
  progress->maximum(kProgressMax);
  // Whole numbers from 0 to 100 are exact in a float, so ProgressPosition returns the same number.
  progress->value(static_cast<float>(position));
}

int FltkControls::ProgressPosition(int id) const {
  auto* progress = dynamic_cast<Fl_Progress*>(Widget(id));
  return progress ? static_cast<int>(progress->value()) : 0;
}

void FltkControls::SetImages(int id, const char* normalName, const char* hoverName) {
  SkinButton* button = Button(id);
  if (!button) return;
  button->normalImage = LoadSkinImage(normalName);
  // Without a hover name the previous hover picture stays in use.
  if (hoverName) button->hoverImage = LoadSkinImage(hoverName);
  button->Invalidate();
}

bool FltkControls::Activate(int id) {
  Fl_Widget* w = Widget(id);
  if (!w || !w->active_r() || !w->visible()) return false;
  if (SkinButton* button = Button(id)) {
    button->Press();
    return true;
  }
  if (auto* radio = dynamic_cast<TransparentRadio*>(w)) {
    radio->setonly();
    radio->Invalidate();
    if (onCommand_) onCommand_(id);
    return true;
  }
  return false;
}

// --- Keyboard focus ----------------------------------------------------------------------

void FltkControls::AllowFocus(int id, bool allow) {
  if (SkinButton* button = Button(id)) button->AllowKeyboardFocus(allow);
}

bool FltkControls::CanFocus(int id) const {
  Fl_Widget* w = Widget(id);
  // The _r forms also ask the parents, so nothing can take the focus while the window is hidden or
  // inactive.
  return w && w->visible_r() && w->active_r();
}

bool FltkControls::TakeFocus(int id) {
  Fl_Widget* w = Widget(id);
  if (!w) return false;
  SkinButton* button = Button(id);
  bool taken = button ? button->TakeKeyboardFocus() : w->take_focus() != 0;
  // Does nothing for controls other than edits, so no type check is needed here.
  if (taken) SelectAll(id);
  return taken;
}

int FltkControls::FocusedId() const {
  Fl_Widget* focus = Fl::focus();
  if (!focus) return 0;
  // A focused widget that is not in the map, such as the window itself, falls through to 0.
  for (const auto& [id, w] : widgets_)
    if (w == focus) return id;
  return 0;
}

// --- The window ----------------------------------------------------------------------------

void FltkControls::Invalidate() {
  // The paint handler always repaints the whole face, so erasing changes nothing.
  if (window_) window_->redraw();
}

void FltkControls::InvalidateRect(const CRect& designRect) {
  // One pixel more on each side: what rounding to the scale may have moved.
  CRect rect = scale_.Px(designRect);
  if (scale_.Percent() != 100 && !rect.IsEmpty()) rect = CRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
  InvalidatePx(rect);
}

void FltkControls::InvalidatePx(const CRect& rect) {
  if (window_ && window_->shown() && !rect.IsEmpty())
    window_->damage(FL_DAMAGE_ALL, rect.left, rect.top, rect.Width(), rect.Height());
}

void FltkControls::UpdateWindow() {
  // Draws pending damage without waiting for the event loop; Authenticate relies on this to show
  // the Install page before the download keeps it busy.
  if (window_ && window_->shown()) Fl::flush();
}

void FltkControls::SetWindowText(const std::string& text) {
  // Compared in Windows-1252, as the caller passes it, so setting the same title again costs
  // nothing.
  if (text == windowText_ || !window_) return;
  windowText_ = text;
  window_->copy_label(Cp1252ToUtf8(text).c_str());
}

int FltkControls::WrappedTextHeight(const std::string& text, const LogFont& font, int width) const {
  // Measured as the paint handler lays it out.
  fl_font(FontFace(font), scale_.Px(FontSize(font)));
  std::string utf8 = Cp1252ToUtf8(text);
  int w = scale_.Px(width), h = 0;
  fl_measure(utf8.c_str(), w, h, 0);
  return scale_.DesignCovering(h);
}

void FltkControls::StartTimer(int ms, std::function<void()> action) {
  StopTimer();
  timerAction_ = std::move(action);
  Fl::add_timeout(ms / 1000.0, &FltkControls::TimerFired, this);
}

void FltkControls::StopTimer() {
  Fl::remove_timeout(&FltkControls::TimerFired, this);
  timerAction_ = nullptr;
}

void FltkControls::TimerFired(void* data) {
  auto* self = static_cast<FltkControls*>(data);
  std::function<void()> action = std::move(self->timerAction_);
  self->timerAction_ = nullptr;
  if (action) action();
}

void FltkControls::SetBusyCursor(bool busy) {
  if (!window_ || !window_->shown()) return;
  window_->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  // Shown at once, not at the next event: the wait may dispatch none for a while.
  if (fl_display) XFlush(fl_display);
}
