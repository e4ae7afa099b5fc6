#include "services/services_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "interface/element_builder.h"
#include "interface/design_fields.h"
#include "interface/element_design.h"
#include "platform/images.h"
#include "platform/log.h"
#include "ui/ui.h"
#include "ui/ui_elements.h"
#include "util/json_reader.h"

#ifndef PLIMSY_ASSETS_DIR
#define PLIMSY_ASSETS_DIR "assets"
#endif
#ifndef PLIMSY_GENERATED_DIR
#define PLIMSY_GENERATED_DIR "generated"
#endif

namespace plimsy {
namespace {

using platform::GameObject;
namespace ui = platform::ui;

// ---- Designer data ----

// Runs one field's read; a problem is logged and the field keeps its value.
void Field(const std::function<void()>& read) {
  try {
    read();
  } catch (const AssetError& e) {
    platform::LogWarning(std::string(e.what()) + "; the built-in value is used");
  }
}

void ReadLook(const JsonValue& root, ServicesLook& look) {
  if (auto colors = root.Find("colors")) {
    auto& c = look.colors;
    for (auto [name, target] :
         std::initializer_list<std::pair<const char*, Color*>>{{"backdrop", &c.backdrop},
                                                               {"card", &c.card},
                                                               {"title", &c.title},
                                                               {"text", &c.text},
                                                               {"accent", &c.accent},
                                                               {"accentText", &c.accentText},
                                                               {"quiet", &c.quiet},
                                                               {"quietText", &c.quietText},
                                                               {"starOff", &c.starOff},
                                                               {"starPressed", &c.starPressed},
                                                               {"key", &c.key},
                                                               {"keyText", &c.keyText},
                                                               {"wrong", &c.wrong},
                                                               {"on", &c.on}}) {
      Field([&, n = name, t = target] { *t = colors->ColorValue(n, *t); });
    }
  }
  if (auto sizes = root.Find("sizes")) {
    for (auto [name, target] :
         std::initializer_list<std::pair<const char*, int*>>{{"title", &look.titleSize},
                                                             {"text", &look.textSize},
                                                             {"button", &look.buttonSize},
                                                             {"key", &look.keySize},
                                                             {"star", &look.starSize}}) {
      Field([&, n = name, t = target] { *t = sizes->Int(n, *t, 8, 200); });
    }
  }
  auto texts = [&](const char* section,
                   std::initializer_list<std::pair<const char*, std::string*>> fields) {
    std::optional<JsonValue> s;
    Field([&] { s = root.Find(section); });
    if (!s) return;
    for (auto [name, target] : fields) {
      Field([&, n = name, t = target] {
        std::string value = s->String(n, *t);
        if (value.empty()) s->Fail(n, "must not be empty");
        *t = value;
      });
    }
  };
  texts("rateUs",
        {{"title", &look.rateTitle}, {"text", &look.rateText}, {"dismiss", &look.rateDismiss}});
  texts("feedback", {{"title", &look.feedbackTitle},
                     {"text", &look.feedbackText},
                     {"close", &look.feedbackClose}});
  texts("terms", {{"title", &look.termsTitle},
                  {"text", &look.termsText},
                  {"accept", &look.termsAccept},
                  {"link", &look.termsLink},
                  {"fullTitle", &look.fullTermsTitle}});
  texts("grownUps", {{"title", &look.grownUpsTitle},
                     {"music", &look.grownUpsMusic},
                     {"sounds", &look.grownUpsSounds},
                     {"rating", &look.grownUpsRating},
                     {"fullscreen", &look.grownUpsFullscreen},
                     {"terms", &look.grownUpsTerms},
                     {"web", &look.grownUpsWeb},
                     {"about", &look.grownUpsAbout}});
  Field([&] {
    auto terms = root.Find("terms");
    if (!terms || !terms->Has("full")) return;
    std::vector<std::string> paragraphs;
    for (const JsonValue& v : terms->Array("full")) paragraphs.push_back(v.AsString());
    for (const std::string& p : paragraphs)
      if (p.empty()) terms->Fail("full", "must hold no empty paragraph");
    if (paragraphs.empty()) terms->Fail("full", "must hold at least one paragraph");
    look.fullTerms = std::move(paragraphs);
  });
  texts("parentalGate", {{"title", &look.gateTitle},
                         {"question", &look.gateQuestion},
                         {"plus", &look.gatePlus},
                         {"wrong", &look.gateWrong},
                         {"ok", &look.gateOk}});
  Field([&] {
    if (auto gate = root.Find("parentalGate"))
      look.gateAttempts = gate->Int("attempts", look.gateAttempts, 1, 10);
  });
  Field([&] {
    auto feedback = root.Find("feedback");
    if (!feedback || !feedback->Has("choices")) return;
    std::vector<std::string> choices;
    for (const JsonValue& v : feedback->Array("choices")) choices.push_back(v.AsString());
    if (choices.empty() || choices.size() > 4)
      feedback->Fail("choices", "must hold one to four texts");
    look.feedbackChoices = std::move(choices);
  });
}

// ---- Building ----

ui::RectTransform* Rect(GameObject* o) {
  return o->GetComponent<ui::RectTransform>();
}

// The card is placed by its centre from the screen's.
ui::Place At(Vector2 position, Vector2 size) {
  return {.position = position, .size = size};
}

ui::Image* Picture(GameObject* o, const std::shared_ptr<platform::Texture>& texture, Color color) {
  ui::Image* image = o->AddComponent<ui::Image>();
  image->texture = texture;
  image->color = color;
  return image;
}

// The full-screen layer (hidden) with its backdrop and card. Returns {root, layer, card}.
struct Screen {
  GameObject* root;   // stays active; holds the driving component
  GameObject* layer;  // shown while the screen is up
  GameObject* card;
};

Screen MakeScreen(GameObject* parent, const std::string& name, const ServicesLook& look,
                  ServicesPictures& pictures, Vector2 cardSize = {736, 536}) {
  GameObject* root = ui::CreateUiObject(name, parent);
  Rect(root)->StretchToParent();
  GameObject* layer = ui::CreateUiObject(name + " layer", root);
  Rect(layer)->StretchToParent();
  // The backdrop takes every touch, so nothing behind the screen reacts while it is up.
  GameObject* backdrop = ui::CreateUiObject(name + " backdrop", layer);
  Rect(backdrop)->StretchToParent();
  Picture(backdrop, nullptr, look.colors.backdrop);
  GameObject* card = ui::Element(layer, name + " card", At({}, cardSize));
  Picture(card, pictures.Get("ui/services_panel"), look.colors.card);
  layer->SetActive(false);
  return {root, layer, card};
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  if (size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// ---- Designer-data screens ----

// One screen as the "screens" section of assets/services.json lays it out: the card's size and
// the elements on the card (interface/element_design.h: captions, plates, switch plates, a
// reader), their texts, colours and sizes named by reference to the look ("$rateUs.title",
// "$quiet", "$button").
struct CardLayout {
  Vector2 card{736, 536};
  std::vector<ElementDesign> elements;
};

// The texts, colours and sizes of the look an element can refer to.
std::optional<std::string> TextValue(const ServicesLook& look, const std::string& name) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"rateUs.title", &look.rateTitle},        {"rateUs.text", &look.rateText},
      {"rateUs.dismiss", &look.rateDismiss},    {"feedback.title", &look.feedbackTitle},
      {"feedback.text", &look.feedbackText},    {"feedback.close", &look.feedbackClose},
      {"terms.title", &look.termsTitle},        {"terms.text", &look.termsText},
      {"terms.accept", &look.termsAccept},      {"terms.link", &look.termsLink},
      {"terms.fullTitle", &look.fullTermsTitle}, {"parentalGate.title", &look.gateTitle},
      {"parentalGate.ok", &look.gateOk},       {"grownUps.title", &look.grownUpsTitle},
      {"grownUps.music", &look.grownUpsMusic}, {"grownUps.sounds", &look.grownUpsSounds},
      {"grownUps.rating", &look.grownUpsRating},
      {"grownUps.fullscreen", &look.grownUpsFullscreen},
      {"grownUps.terms", &look.grownUpsTerms}, {"grownUps.web", &look.grownUpsWeb}};
  for (auto [key, value] : texts)
    if (name == key) return *value;
  if (name == "grownUps.about") {
    std::string about = Replaced(look.grownUpsAbout, "{version}", ProductVersion());
    return Replaced(about, "{licence}", kProductLicence);
  }
  // "feedback.choices.N": the Nth choice (from 1), when there are that many.
  const std::string choices = "feedback.choices.";
  if (name.rfind(choices, 0) == 0) {
    const size_t n = std::strtoul(name.c_str() + choices.size(), nullptr, 10);
    if (n >= 1 && n <= look.feedbackChoices.size()) return look.feedbackChoices[n - 1];
  }
  return std::nullopt;
}

std::optional<Color> ColorValue(const ServicesLook& look, const std::string& name) {
  const ServicesLook::Colors& c = look.colors;
  if (name == "starPressedTint") {
    // A star is tinted starOff; pressed, the tint is multiplied by this, giving starPressed.
    return Color{c.starPressed.r / std::max(c.starOff.r, 0.01f),
                 c.starPressed.g / std::max(c.starOff.g, 0.01f),
                 c.starPressed.b / std::max(c.starOff.b, 0.01f), 1};
  }
  const std::pair<const char*, const Color*> colors[] = {
      {"backdrop", &c.backdrop}, {"card", &c.card},           {"title", &c.title},
      {"text", &c.text},         {"accent", &c.accent},       {"accentText", &c.accentText},
      {"quiet", &c.quiet},       {"quietText", &c.quietText}, {"starOff", &c.starOff},
      {"starPressed", &c.starPressed}, {"key", &c.key},       {"keyText", &c.keyText},
      {"wrong", &c.wrong},       {"on", &c.on}};
  for (auto [key, value] : colors)
    if (name == key) return *value;
  return std::nullopt;
}

// A size, or one a few units from it ("text-4", "text+2").
std::optional<int> SizeValue(const ServicesLook& look, std::string name) {
  int step = 0;
  if (size_t at = name.find_last_of("+-"); at != std::string::npos && at > 0) {
    const std::string digits = name.substr(at + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 3)
      return std::nullopt;
    step = std::stoi(digits) * (name[at] == '-' ? -1 : 1);
    name.resize(at);
  }
  const std::pair<const char*, int> sizes[] = {{"title", look.titleSize},
                                               {"text", look.textSize},
                                               {"button", look.buttonSize},
                                               {"key", look.keySize},
                                               {"star", look.starSize}};
  for (auto [key, value] : sizes)
    if (name == key) return value + step;
  return std::nullopt;
}

// Fills in the element's references; false when it is to be left out (a choice the look does
// not have). An unknown name fails.
bool Resolve(ElementDesign& e, const ServicesLook& look, const std::string& file) {
  for (const auto& [field, name] : e.references) {
    auto unknown = [&, f = field, n = name]() {
      throw AssetError(file, e.name + "." + f, "no value named \"" + n + "\"");
    };
    if (field == "paragraphs") {
      if (name != "terms.full") unknown();
      e.paragraphs = look.fullTerms;
    } else if (field == "text") {
      std::optional<std::string> text = TextValue(look, name);
      if (!text && name.rfind("feedback.choices.", 0) == 0) return false;
      if (!text) unknown();
      e.text = *text;
    } else if (field == "color" || field == "textColor" || field == "pressedColor" ||
               field == "onColor") {
      std::optional<Color> color = ColorValue(look, name);
      if (!color) unknown();
      (field == "color"       ? e.color
       : field == "textColor" ? e.textColor
       : field == "onColor"   ? e.onColor
                              : e.pressedColor) = *color;
    } else {  // fontSize, width, height
      std::optional<int> size = SizeValue(look, name);
      if (!size) unknown();
      if (field == "fontSize") e.fontSize = *size;
      else (field == "width" ? e.width : e.height) = static_cast<float>(*size);
    }
  }
  e.references.clear();
  std::vector<ElementDesign> kept;
  for (ElementDesign& child : e.children)
    if (Resolve(child, look, file)) kept.push_back(std::move(child));
  e.children = std::move(kept);
  return true;
}

CardLayout ReadLayout(const std::string& path, const std::string& screen, const ServicesLook& look,
                      ServicesPictures& pictures) {
  JsonDocument document = JsonDocument::Load(path, "assets/services.json");
  JsonValue s = document.Root()["screens"][screen];
  RefuseUnknown(s, {"card", "elements"});
  CardLayout layout;
  std::vector<JsonValue> card = s["card"].Elements();
  if (card.size() != 2) s.Fail("card", "must be a pair of numbers");
  layout.card = {static_cast<float>(card[0].AsNumber()), static_cast<float>(card[1].AsNumber())};
  TextureSource source = [&pictures](const std::string& name) { return pictures.Get(name); };
  for (const JsonValue& element : s.Array("elements")) {
    std::optional<ElementDesign> e = ReadBoxElement(element, source);
    if (!e)
      element.Fail("kind", "the services' screens are made of captions, plates, switch plates "
                           "and readers");
    if (Resolve(*e, look, "assets/services.json")) layout.elements.push_back(std::move(*e));
  }
  return layout;
}

// The screen's layout from the look's file, or from the shipped one when that has none or a
// damaged one (logged).
CardLayout LayoutOf(const ServicesLook& look, const std::string& screen,
                    ServicesPictures& pictures) {
  std::vector<std::string> files;
  if (!look.layoutFile.empty()) files.push_back(look.layoutFile);
  files.push_back(ServicesLook::DefaultPath());
  for (const std::string& file : files) {
    try {
      return ReadLayout(file, screen, look, pictures);
    } catch (const AssetError& e) {
      platform::LogWarning(std::string(e.what()) + "; the screen is laid out as shipped");
    }
  }
  return {};
}

// Builds the screen's elements on its card; returns them by name.
NamedElements BuildCard(GameObject* card, const CardLayout& layout) {
  static const InterfaceDesign* const kNoDesign = new InterfaceDesign();
  InterfaceBuilder interface(*kNoDesign, nullptr);
  NamedElements named;
  ElementBuilder builder(interface, "assets/services.json", named);
  for (const ElementDesign& e : layout.elements) builder.Build(card, e);
  return named;
}

// The button made under `name` (null when the layout has none).
ui::Button* ButtonNamed(const NamedElements& named, const std::string& name) {
  auto it = named.find(name);
  return it == named.end() || !it->second ? nullptr : it->second->GetComponent<ui::Button>();
}

}  // namespace

ServicesLook ServicesLook::Load(const std::string& path) {
  ServicesLook look;
  try {
    JsonDocument document = JsonDocument::Load(path, "assets/services.json");
    JsonValue root = document.Root();
    if (!root.IsObject()) root.Fail("must be a JSON object");
    ReadLook(root, look);
    if (root.Has("screens")) look.layoutFile = path;
  } catch (const AssetError& e) {
    platform::LogWarning(std::string(e.what()) + "; the built-in look is used");
  }
  return look;
}

std::string ServicesLook::DefaultPath() {
  return std::string(PLIMSY_ASSETS_DIR) + "/services.json";
}

std::string ServicesPictures::DefaultFolder() {
  if (const char* dir = std::getenv("PLIMSY_ART_DIR"); dir && *dir) return dir;
  return PLIMSY_GENERATED_DIR;
}

std::shared_ptr<platform::Texture> ServicesPictures::Get(const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  std::string error;
  std::shared_ptr<platform::Texture> texture;
  if (auto image = platform::LoadImageFile(folder_ + "/" + name + ".png", 4096, &error))
    texture = platform::Texture::Create(std::move(*image), name);
  else
    platform::LogWarning("The picture " + name + " is missing (" + error +
                         "); a plain shape is used");
  loaded_[name] = texture;
  return texture;
}

// The screens laid out by designer data bind their controllers to the elements by name.
DialogController* BuildRateUsDialog(GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures) {
  const CardLayout layout = LayoutOf(look, "rateUs", pictures);
  Screen s = MakeScreen(parent, "Rate us", look, pictures, layout.card);
  DialogController* dialog = s.root->AddComponent<DialogController>();
  dialog->mainPanel = s.layer;
  const NamedElements named = BuildCard(s.card, layout);
  for (const char* name : {"Not now", "Star 1", "Star 2", "Star 3", "Star 4", "Star 5"})
    dialog->buttons.push_back(ButtonNamed(named, name));
  return dialog;
}

DialogController* BuildFeedbackForm(GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures) {
  const CardLayout layout = LayoutOf(look, "feedback", pictures);
  Screen s = MakeScreen(parent, "Feedback", look, pictures, layout.card);
  DialogController* dialog = s.root->AddComponent<DialogController>();
  dialog->mainPanel = s.layer;
  const NamedElements named = BuildCard(s.card, layout);
  dialog->buttons.push_back(ButtonNamed(named, "Feedback close"));
  // The choices the look has (the layout leaves out the others).
  for (size_t i = 1; i <= look.feedbackChoices.size(); ++i)
    dialog->buttons.push_back(ButtonNamed(named, "Choice " + std::to_string(i)));
  return dialog;
}

TermsAndConditionController* BuildTermsPanel(GameObject* parent, const ServicesLook& look,
                                             ServicesPictures& pictures) {
  const CardLayout layout = LayoutOf(look, "terms", pictures);
  Screen s = MakeScreen(parent, "Terms", look, pictures, layout.card);
  auto* controller = s.root->AddComponent<TermsAndConditionController>();
  controller->termsAndconditionsPanel = s.layer;
  const NamedElements named = BuildCard(s.card, layout);
  controller->termsLinkButton = ButtonNamed(named, "Terms link");
  controller->acceptButton = ButtonNamed(named, "Accept");
  return controller;
}

ui::ScrollRect* BuildFullTermsReader(GameObject* parent, const ServicesLook& look,
                                     ServicesPictures& pictures,
                                     TermsAndConditionController* terms) {
  CardLayout layout = LayoutOf(look, "fullTerms", pictures);
  if (!terms) {  // nothing to close it: no close button
    std::erase_if(layout.elements,
                  [](const ElementDesign& e) { return e.name == "Full terms close"; });
  }
  Screen s = MakeScreen(parent, "Full terms", look, pictures, layout.card);
  const NamedElements named = BuildCard(s.card, layout);
  auto it = named.find("Full terms text");
  ui::ScrollRect* view =
      it == named.end() || !it->second ? nullptr : it->second->GetComponent<ui::ScrollRect>();
  if (!view) {  // a layout without the reader still gives one, empty, for the code to hold
    view = ui::CreateScrollView(s.card, "Full terms text", false, true);
  }
  if (!terms) return view;
  terms->fullTermsPanel = s.layer;
  terms->fullTermsCloseButton = ButtonNamed(named, "Full terms close");
  return view;
}

GrownUpsPageController* BuildGrownUpsPage(GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures,
                                          TermsAndConditionController* terms) {
  const CardLayout layout = LayoutOf(look, "grownUps", pictures);
  Screen s = MakeScreen(parent, "Grown-ups", look, pictures, layout.card);
  auto* page = s.root->AddComponent<GrownUpsPageController>();
  page->pagePanel = s.layer;
  page->terms = terms;
  const NamedElements named = BuildCard(s.card, layout);
  auto toggle = [&](const char* name) -> ui::Toggle* {
    auto it = named.find(name);
    return it == named.end() || !it->second ? nullptr : it->second->GetComponent<ui::Toggle>();
  };
  page->closeButton = ButtonNamed(named, "Grown-ups close");
  page->musicToggle = toggle("Music switch");
  page->soundsToggle = toggle("Sounds switch");
  page->ratingToggle = toggle("Rating switch");
  page->fullscreenToggle = toggle("Fullscreen switch");
  page->termsButton = ButtonNamed(named, "Grown-ups terms");
  page->webButton = ButtonNamed(named, "Grown-ups web");
  return page;
}

ParentalGateController* BuildParentalGate(GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures) {
  const CardLayout layout = LayoutOf(look, "parentalGate", pictures);
  Screen s = MakeScreen(parent, "Parental gate", look, pictures, layout.card);
  auto* gate = s.root->AddComponent<ParentalGateController>();
  gate->gatePanel = s.layer;
  gate->questionPattern = look.gateQuestion;
  gate->plusWord = look.gatePlus;
  gate->wrongText = look.gateWrong;
  gate->attempts = look.gateAttempts;
  const NamedElements named = BuildCard(s.card, layout);
  auto text = [&](const char* name) -> ui::Text* {
    auto it = named.find(name);
    return it == named.end() || !it->second ? nullptr : it->second->GetComponent<ui::Text>();
  };
  gate->hintText = text("Gate hint");
  gate->questionText = text("Gate question");
  gate->answerText = text("Gate answer text");
  gate->closeButton = ButtonNamed(named, "Gate close");
  gate->eraseButton = ButtonNamed(named, "Key erase");
  gate->okButton = ButtonNamed(named, "Key OK");
  gate->digitButtons.resize(10);
  for (int digit = 0; digit <= 9; ++digit)
    gate->digitButtons[static_cast<size_t>(digit)] =
        ButtonNamed(named, "Key " + std::to_string(digit));
  return gate;
}

}  // namespace plimsy
