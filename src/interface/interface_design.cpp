#include "interface/interface_design.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "interface/design_fields.h"
#include "ui/tween.h"
#include "util/json_reader.h"

namespace plimsy {

namespace {

constexpr float kMaxSeconds = 600;
constexpr float kMaxUnits = 100000;

// A setting whose name this reader does not know is a typo that would silently keep a default:
// refuse it.

class Reader {
 public:
  explicit Reader(const TextureSource& pictures) : pictures_(pictures) {}

  PictureRef Picture(const JsonValue& v, std::string_view key, bool optional = false) const {
    if (optional && !v.Has(key)) return {};
    PictureRef ref;
    ref.name = v.RequireString(key);
    ref.texture = pictures_ ? pictures_(ref.name) : nullptr;
    if (!ref.texture) v.Fail(key, "no picture named \"" + ref.name + "\"");
    return ref;
  }

  std::shared_ptr<ElasticAnimationAsset> Elastic(const std::string& name, const JsonValue& v) {
    RefuseUnknown(v, {"amplitude", "period"});
    auto e = std::make_shared<ElasticAnimationAsset>();
    e->name = name;
    e->amplitude = v.Float("amplitude", e->amplitude, 0, 100);
    e->period = v.Float("period", e->period, -1, 10);
    return e;
  }

  platform::Ease EaseOf(const JsonValue& v, std::string_view key, platform::Ease fallback) const {
    if (!v.Has(key)) return fallback;
    std::string error;
    std::optional<platform::Ease> ease = platform::ParseEase(v.RequireString(key), &error);
    if (!ease) v.Fail(key, error);
    return *ease;
  }

  std::shared_ptr<AnimationAsset> Animation(const std::string& name, const JsonValue& v) {
    RefuseUnknown(v, {"animateWhenActivated",
                      "animatePosition",
                      "direction",
                      "positionDuration",
                      "positionFromValue",
                      "setPositionEndValue",
                      "positionEndValue",
                      "adjustForVerticalSafeArea",
                      "positionDelay",
                      "positionEase",
                      "deactivateOnCompleted",
                      "animateScale",
                      "scaleFromValue",
                      "setScaleEndValue",
                      "scaleEndValue",
                      "scaleDuration",
                      "scaleDelay",
                      "scaleEase",
                      "elasticValues",
                      "loop",
                      "loopType"});
    auto a = std::make_shared<AnimationAsset>();
    a->name = name;
    a->animateWhenActivated = v.Bool("animateWhenActivated", a->animateWhenActivated);
    a->animatePosition = v.Bool("animatePosition", a->animatePosition);
    const std::string direction = v.String("direction", "Vertical");
    if (direction == "Vertical") {
      a->direction = MoveDirection::Vertical;
    } else if (direction == "Horizontal") {
      a->direction = MoveDirection::Horizontal;
    } else {
      v.Fail("direction", "unknown direction \"" + direction + "\" (Vertical or Horizontal)");
    }
    a->positionDuration = v.Float("positionDuration", a->positionDuration, 0, kMaxSeconds);
    a->positionFromValue = v.Float("positionFromValue", 0, -kMaxUnits, kMaxUnits);
    a->setPositionEndValue = v.Bool("setPositionEndValue", false);
    a->positionEndValue = v.Float("positionEndValue", 0, -kMaxUnits, kMaxUnits);
    a->adjustForVerticalSafeArea = v.Bool("adjustForVerticalSafeArea", false);
    a->positionDelay = v.Float("positionDelay", 0, 0, kMaxSeconds);
    a->positionEase = EaseOf(v, "positionEase", a->positionEase);
    a->deactivateOnCompleted = v.Bool("deactivateOnCompleted", false);
    a->animateScale = v.Bool("animateScale", a->animateScale);
    a->scaleFromValue = v.Float("scaleFromValue", a->scaleFromValue, 0, 100);
    a->setScaleEndValue = v.Bool("setScaleEndValue", false);
    a->scaleEndValue = v.Float("scaleEndValue", a->scaleEndValue, 0, 100);
    a->scaleDuration = v.Float("scaleDuration", a->scaleDuration, 0, kMaxSeconds);
    a->scaleDelay = v.Float("scaleDelay", 0, 0, kMaxSeconds);
    a->scaleEase = EaseOf(v, "scaleEase", a->scaleEase);
    if (v.Has("elasticValues")) {
      const std::string e = v.RequireString("elasticValues");
      auto it = elastic_.find(e);
      if (it == elastic_.end()) v.Fail("elasticValues", "no elastic settings named \"" + e + "\"");
      a->elasticValues = it->second;
    } else {
      a->elasticValues = std::make_shared<ElasticAnimationAsset>();
    }
    a->loop = v.Bool("loop", false);
    if (v.Has("loopType")) {
      std::string error;
      std::optional<platform::LoopType> type =
          platform::ParseLoopType(v.RequireString("loopType"), &error);
      if (!type) v.Fail("loopType", error);
      a->loopType = *type;
    }
    if (a->loop && ((a->animatePosition && a->positionDuration <= 0) ||
                    (a->animateScale && a->scaleDuration <= 0)))
      v.Fail("loop", "a looping animation needs a positive duration");
    return a;
  }

  std::shared_ptr<AnimationAsset> AnimationNamedBy(const JsonValue& v, std::string_view key,
                                                   bool optional = true) const {
    if (optional && !v.Has(key)) return nullptr;
    const std::string name = v.RequireString(key);
    auto it = animations_.find(name);
    if (it == animations_.end()) v.Fail(key, "no animation named \"" + name + "\"");
    return it->second;
  }

  std::map<std::string, std::shared_ptr<ElasticAnimationAsset>> elastic_;
  std::map<std::string, std::shared_ptr<AnimationAsset>> animations_;

 private:
  const TextureSource& pictures_;
};

}  // namespace

std::unique_ptr<InterfaceDesign> InterfaceDesign::Load(const std::string& assetsDir,
                                                       const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Load(assetsDir + "/interface.json", "interface.json");
  return Read(doc, pictures);
}

std::unique_ptr<InterfaceDesign> InterfaceDesign::Parse(std::string json,
                                                        const std::string& displayName,
                                                        const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Parse(std::move(json), displayName);
  return Read(doc, pictures);
}

std::unique_ptr<InterfaceDesign> InterfaceDesign::Read(const JsonDocument& doc,
                                                       const TextureSource& pictures) {
  auto design = std::make_unique<InterfaceDesign>();
  Reader r(pictures);
  const JsonValue root = doc.Root();
  RefuseUnknown(root, {"elastic", "animations", "text", "buttons", "dialogs", "loader",
                       "brushesPanel", "palette"});

  for (const auto& [name, v] : root.Members("elastic")) r.elastic_[name] = r.Elastic(name, v);
  for (const auto& [name, v] : root.Members("animations"))
    r.animations_[name] = r.Animation(name, v);

  if (std::optional<JsonValue> t = root.Find("text")) {
    RefuseUnknown(*t, {"color", "fontSize"});
    design->text.color = t->ColorValue("color", design->text.color);
    design->text.fontSize = t->Int("fontSize", design->text.fontSize, 12, 200);
  }
  if (std::optional<JsonValue> b = root.Find("buttons")) {
    RefuseUnknown(*b, {"size", "pressedColor"});
    design->buttonSize = TouchTarget(*b, "size", design->buttonSize);
    design->pressedColor = b->ColorValue("pressedColor", design->pressedColor);
  }

  for (const auto& [name, v] : root.Members("dialogs")) {
    RefuseUnknown(v, {"text", "picture", "buttons", "size", "buttonSize", "panel",
                      "blockingLayerColor", "animation", "subject"});
    DialogDesign d;
    d.name = name;
    d.text = v.String("text", "");
    d.picture = r.Picture(v, "picture", /*optional=*/true);
    for (const JsonValue& button : v.Array("buttons")) {
      RefuseUnknown(button, {"icon"});
      d.buttons.push_back(r.Picture(button, "icon"));
    }
    if (d.buttons.empty()) v.Fail("buttons", "a dialog needs at least one button");
    d.size = ReadSize(v, "size", d.size, kMaxUnits);
    d.buttonSize = TouchTarget(v, "buttonSize", d.buttonSize);
    d.panel = ReadPanel(v, "panel");
    d.blockingLayerColor = v.ColorValue("blockingLayerColor", d.blockingLayerColor);
    d.animation = r.AnimationNamedBy(v, "animation");
    if (v.Has("subject")) {
      d.subject = ReadSize(v, "subject", d.subject, kMaxUnits);
      if (d.subject.x > d.size.x - 48 || d.subject.y > d.size.y / 2)
        v.Fail("subject", "must fit the dialog: at most its width less 48 and half its height");
    }
    design->dialogs[name] = std::move(d);
  }

  {
    const JsonValue l = root["loader"];
    RefuseUnknown(l,
                  {"speed", "background", "cardSize", "card", "spinner", "spinnerSize", "barSize",
                   "barTrackColor", "barFillColor", "backgroundPicture", "cardAnimation"});
    LoaderDesign& d = design->loader;
    d.speed = l.Float("speed", d.speed, 0.05f, 60);
    d.background = l.ColorValue("background", d.background);
    d.cardSize = ReadSize(l, "cardSize", d.cardSize, kMaxUnits);
    d.card = ReadPanel(l, "card");
    d.spinner = r.Picture(l, "spinner");
    d.spinnerSize = l.Float("spinnerSize", d.spinnerSize, 16, 2000);
    d.barSize = ReadSize(l, "barSize", d.barSize, kMaxUnits);
    d.barTrackColor = l.ColorValue("barTrackColor", d.barTrackColor);
    d.barFillColor = l.ColorValue("barFillColor", d.barFillColor);
    d.backgroundPicture = r.Picture(l, "backgroundPicture", true);
    d.cardAnimation = r.AnimationNamedBy(l, "cardAnimation");
  }

  {
    const JsonValue p = root["brushesPanel"];
    RefuseUnknown(p, {"delayBeforeClose", "buttonSize", "iconSize", "spacing", "padding", "tile",
                      "panel", "animation", "selectedColor", "hintColor"});
    BrushesPanelDesign& d = design->brushesPanel;
    d.delayBeforeClose = p.Float("delayBeforeClose", d.delayBeforeClose, 0, 10);
    d.buttonSize = TouchTarget(p, "buttonSize", d.buttonSize);
    d.iconSize = p.Float("iconSize", d.iconSize, 8, d.buttonSize);
    d.spacing = p.Float("spacing", d.spacing, 0, 500);
    d.padding = p.Float("padding", d.padding, 0, 500);
    d.tile = r.Picture(p, "tile", true);
    d.panel = ReadPanel(p, "panel");
    d.animation = r.AnimationNamedBy(p, "animation");
    d.selectedColor = p.ColorValue("selectedColor", d.selectedColor);
    d.hintColor = p.ColorValue("hintColor", d.hintColor);
  }

  {
    const JsonValue p = root["palette"];
    RefuseUnknown(
        p, {"margin", "swatchSize", "spacing", "padding", "columns", "previewHeight", "swatch",
            "shine", "ring", "showButton", "showButtonSize", "panel", "slideIn", "slideOut"});
    PaletteDesign& d = design->palette;
    d.margin = p.Float("margin", d.margin, 0, 1000);
    d.swatchSize = TouchTarget(p, "swatchSize", d.swatchSize);
    d.spacing = p.Float("spacing", d.spacing, 0, 500);
    d.padding = p.Float("padding", d.padding, 0, 500);
    d.columns = p.Int("columns", d.columns, 1, 8);
    d.previewHeight = p.Float("previewHeight", d.previewHeight, 8, 1000);
    d.swatch = r.Picture(p, "swatch");
    d.shine = r.Picture(p, "shine", true);
    d.ring = r.Picture(p, "ring");
    d.showButton = r.Picture(p, "showButton");
    d.showButtonSize = TouchTarget(p, "showButtonSize", d.showButtonSize);
    d.panel = ReadPanel(p, "panel");
    d.slideIn = r.AnimationNamedBy(p, "slideIn", /*optional=*/false);
    d.slideOut = r.AnimationNamedBy(p, "slideOut");
  }

  design->elastic = std::move(r.elastic_);
  design->animations = std::move(r.animations_);
  return design;
}

const DialogDesign& InterfaceDesign::Dialog(const std::string& name) const {
  auto it = dialogs.find(name);
  if (it == dialogs.end())
    throw std::out_of_range("interface.json: no dialog named \"" + name + "\"");
  return it->second;
}

}  // namespace plimsy
