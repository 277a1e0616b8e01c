#include "app/display_scale.h"

#include <cmath>
#include <cstdlib>


namespace {

constexpr double kReferenceDpi = 96;
int g_percent = 100;

bool PositiveNumber(const std::string& text, double* value) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0) return false;
  *value = v;
  return true;
}

}  // namespace

int NearestScalePercent(double factor) {
  int best = kScalePercents[0];
  double bestDistance = 1e9;
  for (int percent : kScalePercents) {
    double distance = std::fabs(factor * 100 - percent);
    // Strictly nearer only: a tie keeps the smaller scale, which surely fits.
    if (distance < bestDistance - 1e-9) {
      best = percent;
      bestDistance = distance;
    }
  }
  return best;
}

int ChooseScalePercent(const ScaleSources& s, int designWidth, int designHeight) {
  double factor = 1, value = 0;
  if (PositiveNumber(s.setting, &value)) factor = value;
  else if (PositiveNumber(s.gdkScale, &value)) factor = value;
  else if (PositiveNumber(s.xftDpi, &value)) factor = value / kReferenceDpi;
  else if (s.screenDpi > 0 && std::isfinite(s.screenDpi)) factor = s.screenDpi / kReferenceDpi;
  int percent = NearestScalePercent(factor);
  // A window larger than the screen would hide its buttons: the largest scale that fits.
  if (s.screenWidth > 0 && s.screenHeight > 0) {
    while (percent > kScalePercents[0]) {
      Scaler scaler(percent);
      if (scaler.Px(designWidth) <= s.screenWidth && scaler.Px(designHeight) <= s.screenHeight) break;
      int lower = kScalePercents[0];
      for (int p : kScalePercents)
        if (p < percent) lower = p;
      percent = lower;
    }
  }
  return percent;
}

int DisplayScalePercent() { return g_percent; }
void SetDisplayScalePercent(int percent) { g_percent = percent > 0 ? percent : 100; }

std::string ScaledResourceName(const std::string& name, int percent) {
  return percent == 100 ? name : name + "@" + std::to_string(percent);
}

std::string ScaledResourceName(const std::string& name) { return ScaledResourceName(name, g_percent); }

int Scaler::Px(int design) const {
  long v = static_cast<long>(design) * percent_;
  return static_cast<int>(v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100));
}

CRect Scaler::Px(const CRect& r) const { return CRect(Px(r.left), Px(r.top), Px(r.right), Px(r.bottom)); }

int Scaler::Design(int px) const {
  long v = static_cast<long>(px) * 100;
  long half = percent_ / 2;
  return static_cast<int>(v >= 0 ? (v + half) / percent_ : -((-v + half) / percent_));
}

CRect Scaler::Design(const CRect& r) const {
  return CRect(Design(r.left), Design(r.top), Design(r.right), Design(r.bottom));
}

int Scaler::DesignCovering(int px) const {
  long v = static_cast<long>(px) * 100;
  return static_cast<int>(v >= 0 ? (v + percent_ - 1) / percent_ : -((-v) / percent_));
}
