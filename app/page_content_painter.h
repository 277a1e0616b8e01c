// The page content over the face, laid out once for every window system: the title, the
// field labels and frames, the error colours, the message line and the body text. Fields
// whose label is measured move to follow it.
#pragma once

#include <string>

#include "app/dialog_types.h"

class DialogControls;
class PagePainter;
struct PageView;

class PageContentPainter {
 public:
  // controls may be null (no window): nothing is then visible but the texts.
  PageContentPainter(const PageView& view, DialogControls* controls, PagePainter& painter)
      : view_(view), controls_(controls), painter_(painter) {}
  // True when a field moved to follow its label (the caller then repaints once more).
  bool Paint();

 private:
  bool IsVisible(int id) const;
  // Moves a field to where its measured label leaves room. Done while painting, so the
  // window is repainted once more when this paint was limited to a part of it.
  void Place(int id, const CRect& rect);
  // A label measured in the body font, and its field moved to follow it, framed.
  void LabelledField(int id, const std::string& label, COLORREF color, const CRect& rect);
  // A field that stays in place: frame, then label.
  void FixedField(const CRect& rect, const char* key, COLORREF color);
  void BodyText(const std::string& text, COLORREF color, const CRect& rect);
  void Fields();
  void MessageLine();

  const PageView& view_;
  DialogControls* controls_;
  PagePainter& painter_;
  bool moved_ = false;
};
