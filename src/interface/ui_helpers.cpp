#include "interface/ui_helpers.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace plimsy {

using platform::Engine;
using platform::GameObject;
namespace ui = platform::ui;

// ---- SafeAreaMover -----------------------------------------------------------------------------

void SafeAreaMover::OnEnable() {
  auto* rt = gameObject().GetComponent<ui::RectTransform>();
  if (!rt) return;
  if (!remembered_) {
    remembered_ = rt->anchoredPosition;
  } else {
    rt->anchoredPosition = *remembered_;
  }
  Engine& engine = Engine::Current();
  const Rect safe = ui::UiSystem::Of(engine).SafeArea();
  const float screenHeight = static_cast<float>(engine.ScreenHeight());
  // Screen pixels per unit of the parent, along y.
  float scale = 1;
  if (GameObject* parent = gameObject().parent())
    if (auto* prt = parent->GetComponent<ui::RectTransform>()) {
      const platform::Affine m = prt->Placement().toScreen;
      scale = std::sqrt(m.c * m.c + m.d * m.d);
    }
  if (!(scale > 1e-6f) || !std::isfinite(scale)) return;
  if (moveDirection == MoveDirections::Down) {
    rt->anchoredPosition.y -= std::fabs(screenHeight - (safe.y + safe.h)) / scale;
  } else {
    rt->anchoredPosition.y += safe.y / scale;
  }
}

// ---- Number formats -------------------------------------------------------------------------

namespace {

struct NumberPattern {
  std::string prefix, suffix;
  int intMin = 0;
  int fracMin = 0, fracMax = 0;
  bool grouping = false;
  int percent = 0;
  bool hasPlaceholders = false;
};

bool IsPlaceholder(char c) {
  return c == '0' || c == '#';
}

std::optional<NumberPattern> ParseStandard(std::string_view p) {
  if (p.empty() || p.size() > 3) return std::nullopt;
  const char kind = p[0];
  if (kind != 'F' && kind != 'f' && kind != 'N' && kind != 'n') return std::nullopt;
  int decimals = 2;
  if (p.size() > 1) {
    decimals = 0;
    for (char c : p.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      decimals = decimals * 10 + (c - '0');
    }
  }
  if (decimals > 15) return std::nullopt;
  NumberPattern out;
  out.intMin = 1;
  out.fracMin = out.fracMax = decimals;
  out.grouping = kind == 'N' || kind == 'n';
  out.hasPlaceholders = true;
  return out;
}

std::optional<NumberPattern> ParseCustom(std::string_view p) {
  NumberPattern out;
  enum class Where { Before, Integer, Fraction, After } where = Where::Before;
  std::string* literal = &out.prefix;
  int integerPlaceholders = 0, firstZero = -1;
  bool commaPending = false;
  int fractionIndex = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\'' || c == '"') {
      const size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      if (where == Where::Integer || where == Where::Fraction) where = Where::After;
      if (where == Where::After) literal = &out.suffix;
      literal->append(p.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      if (where == Where::Integer || where == Where::Fraction) where = Where::After;
      if (where == Where::After) literal = &out.suffix;
      literal->push_back(p[++i]);
      continue;
    }
    if (c == ';') return std::nullopt;  // sections for negative numbers are not supported
    if (IsPlaceholder(c)) {
      if (where == Where::After) return std::nullopt;  // text between placeholders
      out.hasPlaceholders = true;
      if (where == Where::Before) where = Where::Integer;
      if (where == Where::Integer) {
        if (commaPending) out.grouping = true;
        commaPending = false;
        if (c == '0' && firstZero < 0) firstZero = integerPlaceholders;
        ++integerPlaceholders;
      } else {
        ++fractionIndex;
        out.fracMax = fractionIndex;
        if (c == '0') out.fracMin = fractionIndex;
      }
      continue;
    }
    if (c == '.') {
      if (where == Where::After) return std::nullopt;
      if (where == Where::Fraction) continue;  // only the first point counts
      where = Where::Fraction;
      out.hasPlaceholders = true;
      commaPending = false;
      continue;
    }
    if (c == ',') {
      if (where == Where::Integer) {
        commaPending = true;
        continue;
      }
      if (where == Where::Fraction) continue;
    }
    if (c == '%') {
      ++out.percent;
      if (out.percent > 2) return std::nullopt;
    }
    if (where == Where::Integer || where == Where::Fraction) where = Where::After;
    if (where == Where::After) literal = &out.suffix;
    literal->push_back(c);
  }
  out.intMin = firstZero < 0 ? 0 : integerPlaceholders - firstZero;
  return out;
}

// The decimal digits of round(a * 10^decimals), half away from zero; a >= 0 and finite.
std::string ScaledDigits(double a, int decimals) {
  if (a < 1e15) {
    long double scaled = static_cast<long double>(a);
    for (int i = 0; i < decimals; ++i) scaled *= 10;
    auto r = static_cast<uint64_t>(std::roundl(scaled));
    std::string s = std::to_string(r);
    if (static_cast<int>(s.size()) < decimals + 1)
      s.insert(0, static_cast<size_t>(decimals + 1) - s.size(), '0');
    return s;
  }
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  if (auto dot = s.find('.'); dot != std::string::npos) s.erase(dot, 1);
  return s;
}

}  // namespace

std::optional<std::string> FormatNumber(double value, std::string_view pattern) {
  // A letter and at most two digits is a standard pattern ("F2"), never literal text.
  const bool standard = !pattern.empty() && pattern.size() <= 3 &&
                        std::string_view("FfNn").find(pattern[0]) != std::string_view::npos &&
                        pattern.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
  std::optional<NumberPattern> parsed = standard ? ParseStandard(pattern) : ParseCustom(pattern);
  if (!parsed) return std::nullopt;
  const NumberPattern& p = *parsed;
  if (!p.hasPlaceholders) return p.prefix + p.suffix;
  if (std::isnan(value)) return std::string("NaN");
  if (std::isinf(value)) return std::string(value < 0 ? "-∞" : "∞");
  for (int i = 0; i < p.percent; ++i) value *= 100;
  const bool negative = value < 0;
  std::string digits = ScaledDigits(std::fabs(value), p.fracMax);
  std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(p.fracMax));
  std::string fraction = digits.substr(digits.size() - static_cast<size_t>(p.fracMax));
  const bool nonZero = digits.find_first_not_of('0') != std::string::npos;
  size_t firstDigit = integer.find_first_not_of('0');
  integer = firstDigit == std::string::npos ? std::string() : integer.substr(firstDigit);
  if (static_cast<int>(integer.size()) < p.intMin)
    integer.insert(0, static_cast<size_t>(p.intMin) - integer.size(), '0');
  if (p.grouping)
    for (int at = static_cast<int>(integer.size()) - 3; at > 0; at -= 3)
      integer.insert(static_cast<size_t>(at), 1, ',');
  while (static_cast<int>(fraction.size()) > p.fracMin && fraction.back() == '0')
    fraction.pop_back();
  std::string out;
  if (negative && nonZero) out.push_back('-');
  out += p.prefix;
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  out += p.suffix;
  return out;
}

// ---- TextSetter -----------------------------------------------------------------------------

TextSetter::TextSetter(const TextSetter& other)
    : Component(other),
      headTitle(other.headTitle),
      format(other.format),
      targetText(other.targetText),
      targetText2(other.targetText2) {
  copied_.Keep(other, targetText);
  copied_.Keep(other, targetText2);
}

void TextSetter::SetFloatText(float value) {
  copied_.Bind(gameObject());
  ui::Text* target = targetText ? targetText.Get() : targetText2.Get();
  if (!target) return;
  std::optional<std::string> number = FormatNumber(value, format);
  if (!number) number = FormatNumber(value, "0.00");
  target->text = headTitle.empty() ? *number : headTitle + " " + *number;
}

// ---- ImageSwitcher --------------------------------------------------------------------------

ImageSwitcher::ImageSwitcher(const ImageSwitcher& other)
    : Component(other),
      normalImage(other.normalImage),
      switchedImage(other.switchedImage),
      target(other.target) {
  copied_.Keep(other, target);
}

void ImageSwitcher::IsSwitched(bool value) {
  copied_.Bind(gameObject());
  if (ui::Image* image = target.Get()) image->sprite = value ? switchedImage : normalImage;
}

}  // namespace plimsy
