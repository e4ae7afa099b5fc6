/*
 * Turns JSON values into ScreenDesign and ElementDesign trees, checking each setting as it is
 * read, so a caller gets a complete design or an AssetError. ReadScreen and ReadElement go through
 * a short-lived Reader, whose Element first offers the value to ReadBoxElement, then reads the
 * shared settings itself, recurses into the children and ends with ReadFrameKinds. Box elements
 * follow their own path, where a "$name" value is stored in `references` rather than read. Nothing
 * is built here: the result is plain data, and the FindElement functions return pointers into it.
 */
#include "interface/element_design.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "interface/design_fields.h"

namespace plimsy {

namespace {

// The bound for positions, widths, heights, rect sizes and slider ranges, in either direction
// where negatives are allowed.
constexpr float kMaxUnits = 100000;

// Reads a two-number array, each number within min to max inclusive. A missing key gives
// `fallback` as it is, without a range check, so callers can pass an earlier field to make one
// setting follow another.
Vector2 Pair(const JsonValue& v, std::string_view key, Vector2 fallback, float min, float max) {
  std::optional<JsonValue> member = v.Find(key);
  if (!member) return fallback;
  std::vector<JsonValue> parts = member->Elements();
  if (parts.size() != 2) member->Fail("must be a pair of numbers");
  Vector2 out{static_cast<float>(parts[0].AsNumber()), static_cast<float>(parts[1].AsNumber())};
  // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused
  // too.
  if (!(out.x >= min && out.x <= max && out.y >= min && out.y <= max))
    member->Fail("each number must lie between " + std::to_string(min) + " and " +
                 std::to_string(max));
  return out;
}

// The settings of the kinds from Frame on, read into `e` (defined at the end of this file).
void ReadFrameKinds(const JsonValue& v, ElementDesign& e);
bool HoldsChildren(ElementKind kind);

// Carries the animations and the picture source through the recursion. It holds references only,
// so both must outlive it; the public functions use it as a temporary within one call.
class Reader {
 public:
  Reader(const InterfaceDesign& design, const TextureSource& pictures)
      : design_(design), pictures_(pictures) {}

  PictureRef Picture(const JsonValue& v, std::string_view key, bool optional) const {
    return ReadPicture(v, key, pictures_, optional);
  }

  ElementPlace Place(const JsonValue& v) const {
    RefuseUnknown(v, {"anchor", "pivot", "position"});
    ElementPlace p;
    p.anchor = Pair(v, "anchor", p.anchor, 0, 1);
    // For example, "anchor": [1, 1] alone also gives pivot [1, 1], so the element's top-right
    // corner sits on its parent's and `position` moves it from there.
    p.pivot = Pair(v, "pivot", p.anchor, 0, 1);  // the pivot follows the anchor unless given
    p.position = Pair(v, "position", p.position, -kMaxUnits, kMaxUnits);
    return p;
  }

  ElementDesign Element(const JsonValue& v) const {
    // Box kinds must leave before the check below, since settings such as "height" or "picture"
    // are not in its list and would be refused. As children come through here too, a row or frame
    // can hold a plate.
    if (std::optional<ElementDesign> box = ReadBoxElement(v, pictures_)) return *box;
    // One list serves all the kinds below, so a setting that belongs to another of them is
    // accepted here unless a later check refuses it.
    RefuseUnknown(v, {"name", "kind", "icon", "offIcon", "size", "width", "text", "fontSize",
                      "color", "place", "portrait", "spacing", "padding", "turns", "animation",
                      "attachTo", "children", "rect", "wrap", "look", "touches", "align",
                      "bold", "alpha", "range"});
    ElementDesign e;
    e.name = v.RequireString("name");
    if (e.name.empty()) v.Fail("name", "must not be empty");
    const std::string kind = v.String("kind", "button");
    static const std::pair<std::string_view, ElementKind> kKinds[] = {
        {"button", ElementKind::Button}, {"pill", ElementKind::Pill},
        {"toggle", ElementKind::Toggle}, {"text", ElementKind::Text},
        {"row", ElementKind::Row},       {"panel", ElementKind::Panel},
        {"badge", ElementKind::Badge},   {"picture", ElementKind::Picture},
        {"frame", ElementKind::Frame},   {"safeArea", ElementKind::SafeArea},
        {"backdrop", ElementKind::Backdrop}, {"label", ElementKind::Label},
        {"pictureButton", ElementKind::PictureButton}, {"card", ElementKind::Card},
        {"slot", ElementKind::Slot},     {"words", ElementKind::Words},
        {"switch", ElementKind::Switch}, {"slider", ElementKind::Slider},
        {"column", ElementKind::Column}};
    auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                              [&](const auto& k) { return k.first == kind; });
    if (found == std::end(kKinds)) {
      // The kinds named from the tables themselves, so the message never forgets one.
      std::string known;
      for (const auto& k : kKinds) known += std::string(k.first) + ", ";
      known += "caption, plate, switchPlate or reader";  // read by ReadBoxElement
      v.Fail("kind", "unknown kind \"" + kind + "\" (" + known + ")");
    }
    e.kind = found->second;

    const bool pressable = e.kind == ElementKind::Button || e.kind == ElementKind::Pill ||
                           e.kind == ElementKind::Toggle || e.kind == ElementKind::PictureButton;
    // The last argument is `optional`: a pressable control and a picture must name an icon, the
    // other kinds may go without. The off picture below is required for a toggle alone.
    e.icon = Picture(v, "icon", !pressable && e.kind != ElementKind::Picture);
    e.offIcon = Picture(v, "offIcon", e.kind != ElementKind::Toggle);
    e.size = v.Float("size", e.size, 1, 4000);
    // Only pressable kinds are held to the touch minimum; a badge or a picture may be as small as
    // 1.
    if (pressable && e.size < kMinTouchTarget)
      v.Fail("size", "a touch target must be at least " +
                         std::to_string(static_cast<int>(kMinTouchTarget)) + " units");
    // Needs `size` read first: a pill of the default size 120 gets a width of 360 unless told
    // otherwise, every other kind 200.
    e.width = v.Float("width", e.kind == ElementKind::Pill ? 3 * e.size : 200, 1, kMaxUnits);
    e.text = v.String("text", "");
    // A Words element is left out of this test because it may start empty.
    if ((e.kind == ElementKind::Text || e.kind == ElementKind::Label) && e.text.empty())
      v.Fail("text", "a text needs its words");
    e.fontSize = v.Int("fontSize", e.fontSize, 10, 400);
    e.color = v.ColorValue("color", e.color);
    if (std::optional<JsonValue> place = v.Find("place")) e.place = Place(*place);
    if (std::optional<JsonValue> portrait = v.Find("portrait")) e.portrait = Place(*portrait);
    e.spacing = v.Float("spacing", e.spacing, 0, 1000);
    e.padding = v.Float("padding", e.padding, 0, 1000);
    e.turns = v.Bool("turns", false);
    // The name is resolved here, so the design's animations must be loaded before a screen is
    // read. Elements naming the same animation share one asset.
    if (v.Has("animation")) {
      const std::string name = v.RequireString("animation");
      auto it = design_.animations.find(name);
      if (it == design_.animations.end())
        v.Fail("animation", "no animation named \"" + name + "\" in interface.json");
      e.animation = it->second;
    }
    e.attachTo = v.String("attachTo", "");
    // A row or panel must have children. The HoldsChildren kinds may be empty, and any other kind
    // is refused if it has the setting at all.
    if (e.kind == ElementKind::Row || e.kind == ElementKind::Panel) {
      for (const JsonValue& child : v.Array("children")) e.children.push_back(Element(child));
      if (e.children.empty()) v.Fail("children", "a row or panel needs at least one element");
    } else if (HoldsChildren(e.kind)) {
      if (v.Has("children"))
        for (const JsonValue& child : v.Array("children")) e.children.push_back(Element(child));
    } else if (v.Has("children")) {
      v.Fail("children", "only rows, panels, frames, safe areas, backdrops and cards hold "
                         "other elements");
    }
    // Runs for every kind, and after `kind` is set, because its checks on "wrap" and "look" depend
    // on it.
    ReadFrameKinds(v, e);
    return e;
  }

  ScreenDesign Screen(const JsonValue& s) const {
    RefuseUnknown(s, {"background", "backgroundColor", "elements"});
    ScreenDesign screen;
    screen.background = Picture(s, "background", true);
    screen.backgroundColor = s.ColorValue("backgroundColor", screen.backgroundColor);
    for (const JsonValue& e : s.Array("elements")) screen.elements.push_back(Element(e));
    return screen;
  }

 private:
  const InterfaceDesign& design_;
  const TextureSource& pictures_;
};

// Depth first: an element, then everything inside it, then its next sibling, so with duplicate
// names the first in that order wins. The pointer is into the given vectors and lasts only while
// they are neither changed nor destroyed.
const ElementDesign* FindIn(const std::vector<ElementDesign>& elements, const std::string& name) {
  for (const ElementDesign& e : elements) {
    if (e.name == name) return &e;
    if (const ElementDesign* c = FindIn(e.children, name)) return c;
  }
  return nullptr;
}

}  // namespace

ScreenDesign ReadScreen(const JsonValue& screen, const InterfaceDesign& design,
                        const TextureSource& pictures) {
  return Reader(design, pictures).Screen(screen);
}

ElementDesign ReadElement(const JsonValue& element, const InterfaceDesign& design,
                          const TextureSource& pictures) {
  return Reader(design, pictures).Element(element);
}

const ElementDesign* FindElement(const ScreenDesign& screen, const std::string& name) {
  return FindIn(screen.elements, name);
}

// ---- Frames, safe areas, backdrops, labels, picture buttons, cards and slots ----------------

namespace {

bool HoldsChildren(ElementKind kind) {
  return kind == ElementKind::Frame || kind == ElementKind::SafeArea ||
         kind == ElementKind::Backdrop || kind == ElementKind::Card ||
         kind == ElementKind::Column;
}

// `e.kind` must already be set. The defaults written here apply to all kinds that come through
// Element, whether or not they use the setting.
void ReadFrameKinds(const JsonValue& v, ElementDesign& e) {
  if (std::optional<JsonValue> r = v.Find("rect")) {
    RefuseUnknown(*r, {"anchorMin", "anchorMax", "pivot", "position", "size"});
    ElementRect rect;
    rect.anchorMin = Pair(*r, "anchorMin", rect.anchorMin, 0, 1);
    // "anchorMin": [0, 1] alone therefore pins both anchors to [0, 1]; stretching an element takes
    // both settings.
    rect.anchorMax = Pair(*r, "anchorMax", rect.anchorMin, 0, 1);  // one point unless given
    rect.pivot = Pair(*r, "pivot", rect.pivot, 0, 1);
    rect.position = Pair(*r, "position", rect.position, -kMaxUnits, kMaxUnits);
    // Unlike "size" and "width" of an element, these may be zero or negative.
    rect.size = Pair(*r, "size", rect.size, -kMaxUnits, kMaxUnits);
    e.rect = rect;
  }
  e.wrap = v.Bool("wrap", false);
  // "wrap": false is accepted on any kind, since only the value is tested; "look" below is refused
  // by its mere presence on anything but a card.
  if (e.wrap && e.kind != ElementKind::Pill) v.Fail("wrap", "only a pill's words wrap");
  e.look = ReadPanel(v, "look", e.look);
  if (v.Has("look") && e.kind != ElementKind::Card) v.Fail("look", "only a card has a look");
  e.touches = v.Bool("touches", false);
  if (v.Has("align")) {
    const std::string align = v.RequireString("align");
    static const std::pair<std::string_view, platform::ui::TextAnchor> kAligns[] = {
        {"left", platform::ui::TextAnchor::MiddleLeft},
        {"center", platform::ui::TextAnchor::MiddleCenter},
        {"right", platform::ui::TextAnchor::MiddleRight}};
    auto found = std::find_if(std::begin(kAligns), std::end(kAligns),
                              [&](const auto& a) { return a.first == align; });
    if (found == std::end(kAligns)) v.Fail("align", "must be left, center or right");
    e.alignment = found->second;
  }
  e.bold = v.Bool("bold", true);
  // Left empty when not given, so that "no alpha set" stays distinct from an alpha of 1.
  if (v.Has("alpha")) e.alpha = v.Float("alpha", 1, 0, 1);
  if (std::optional<JsonValue> r = v.Find("range")) {
    e.range = Pair(v, "range", e.range, -kMaxUnits, kMaxUnits);
    // Equal ends are refused as well: [0, 1] passes, [5, 5] does not.
    if (!(e.range.x < e.range.y)) r->Fail("must be [min, max] with min < max");
  }
}

}  // namespace

const ElementDesign* FindElement(const ElementDesign& element, const std::string& name) {
  return element.name == name ? &element : FindIn(element.children, name);
}

}  // namespace plimsy

// ---- Captions, plates, switch plates and readers: the services' screens' boxes ----

namespace plimsy {

namespace {

// The name of the value a "$name" member refers to, or nothing when it is a plain value.
std::optional<std::string> ReferenceOf(const JsonValue& v, std::string_view key) {
  // "$title" gives "title". A lone "$" is too short to name anything and counts as plain text,
  // while any longer text starting with "$" is a reference, so "$5" refers to a value named "5".
  std::optional<JsonValue> member = v.Find(key);
  if (!member) return std::nullopt;
  std::string text;
  // AsString throws on a value that is not a string, which here just means "not a reference". The
  // error is swallowed so that the caller's own typed read can judge the value.
  try {
    text = member->AsString();
  } catch (const AssetError&) {
    return std::nullopt;  // a number or a colour
  }
  if (text.size() < 2 || text[0] != '$') return std::nullopt;
  return text.substr(1);
}

}  // namespace

// Returns nothing, before checking anything else, when the kind is not a box kind, so Element can
// go on with the same value. The default kind must stay the same as in Element, or an element
// without a "kind" would be treated differently by the two.
std::optional<ElementDesign> ReadBoxElement(const JsonValue& v, const TextureSource& pictures) {
  const std::string kind = v.String("kind", "button");
  if (kind != "caption" && kind != "plate" && kind != "switchPlate" && kind != "reader")
    return std::nullopt;
  ElementDesign e;
  e.kind = kind == "caption"       ? ElementKind::Caption
           : kind == "plate"       ? ElementKind::Plate
           : kind == "switchPlate" ? ElementKind::SwitchPlate
                                   : ElementKind::Reader;
  // Each box kind has its own list, so a setting of a sibling kind, such as "press" on a caption,
  // is refused.
  if (e.kind == ElementKind::Reader)
    RefuseUnknown(v, {"name", "kind", "place", "width", "height", "fontSize", "color",
                      "textColor", "spacing", "padding", "paragraphName", "paragraphs"});
  else if (e.kind == ElementKind::SwitchPlate)
    RefuseUnknown(v, {"name", "kind", "place", "width", "height", "text", "fontSize", "color",
                      "picture", "textColor", "onColor"});
  else if (e.kind == ElementKind::Caption)
    RefuseUnknown(v, {"name", "kind", "place", "width", "height", "text", "fontSize", "color",
                      "bold", "wrap", "alignLeft"});
  else
    RefuseUnknown(v, {"name", "kind", "place", "width", "height", "text", "fontSize", "color",
                      "picture", "press", "pressedColor", "textColor", "touches", "children"});
  e.name = v.RequireString("name");
  if (e.name.empty()) v.Fail("name", "must not be empty");
  // Records the reference and returns true, in which case the caller skips the typed read: a
  // number or colour read would meet the "$name" string instead. The field keeps its default, and
  // the value filled in later gets no range check here.
  auto reference = [&](const char* key) {
    std::optional<std::string> name = ReferenceOf(v, key);
    if (name) e.references[key] = *name;
    return name.has_value();
  };
  // Both sizes are required, each as a reference or as a number of at least 1. A referenced one
  // stays 0 until it is resolved.
  for (const char* key : {"width", "height"}) {
    if (reference(key)) continue;
    if (!v.Has(key)) v.Fail(key, "a box needs its width and its height");
    (key[0] == 'w' ? e.width : e.height) = v.Float(key, 0, 1, kMaxUnits);
  }
  if (!reference("text")) e.text = v.String("text", "");
  // Boxes accept font sizes from 0, where Element starts at 10.
  if (!reference("fontSize")) e.fontSize = v.Int("fontSize", e.fontSize, 0, 400);
  e.color = {1, 1, 1, 1};
  if (!reference("color")) e.color = v.ColorValue("color", e.color);
  if (std::optional<JsonValue> place = v.Find("place")) {
    RefuseUnknown(*place, {"anchor", "pivot", "position"});
    e.place.anchor = Pair(*place, "anchor", e.place.anchor, 0, 1);
    e.place.pivot = Pair(*place, "pivot", e.place.anchor, 0, 1);
    e.place.position = Pair(*place, "position", e.place.position, -kMaxUnits, kMaxUnits);
  }
  // Captions start neither bold nor wrapped, although the struct's own default for `bold` is true,
  // so this read has to happen even when the setting is absent.
  if (e.kind == ElementKind::Caption) {
    e.bold = v.Bool("bold", false);
    e.wrap = v.Bool("wrap", false);
    e.alignLeft = v.Bool("alignLeft", false);
    return e;
  }
  // The name is kept even when no texture results, either because `pictures` is an empty function
  // or because it returns null; neither is an error here.
  if (v.Has("picture")) {
    e.icon.name = v.RequireString("picture");
    e.icon.texture = pictures ? pictures(e.icon.name) : nullptr;
  }
  if (!reference("textColor")) e.textColor = v.ColorValue("textColor", e.textColor);
  if (e.kind == ElementKind::Reader) {
    e.spacing = v.Float("spacing", e.spacing, 0, 1000);
    if (std::optional<JsonValue> padding = v.Find("padding")) {
      std::vector<JsonValue> sides = padding->Elements();
      if (sides.size() != 4) padding->Fail("must be [left, right, top, bottom]");
      for (size_t i = 0; i < 4; ++i) {
        e.paddings[i] = static_cast<float>(sides[i].AsNumber());
        // The negated test refuses NaN along with numbers out of range.
        if (!(e.paddings[i] >= 0 && e.paddings[i] <= 1000)) padding->Fail("must lie in 0 to 1000");
      }
    }
    // A reader named "help" with no "paragraphName" gets paragraphs named "help 1", "help 2" and
    // so on.
    e.paragraphName = v.String("paragraphName", e.name);
    // Only the whole list can be a reference. A "$name" inside the array is kept as literal text,
    // because the entries are read directly.
    if (!reference("paragraphs"))
      for (const JsonValue& p : v.Array("paragraphs")) e.paragraphs.push_back(p.AsString());
    return e;
  }
  if (e.kind == ElementKind::SwitchPlate) {
    if (!reference("onColor")) e.onColor = v.ColorValue("onColor", e.onColor);
    return e;
  }
  e.press = v.Bool("press", false);
  if (!reference("pressedColor")) e.pressedColor = v.ColorValue("pressedColor", e.pressedColor);
  // A plate takes touches unless told not to, the reverse of the default in ReadFrameKinds.
  e.touches = v.Bool("touches", true);
  if (v.Has("children"))
    for (const JsonValue& child : v.Array("children")) {
      // Children are read as boxes only, never through Element. One without a "kind" counts as a
      // button, comes back empty and is refused.
      std::optional<ElementDesign> c = ReadBoxElement(child, pictures);
      if (!c) child.Fail("kind", "a plate holds only captions and plates");
      e.children.push_back(std::move(*c));
    }
  return e;
}

}  // namespace plimsy
