#include "services/services_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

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

// Every element of the services' screens is placed by its centre from its parent's.
ui::Place At(Vector2 position, Vector2 size) {
  return {.position = position, .size = size};
}

ui::Image* Picture(GameObject* o, const std::shared_ptr<platform::Texture>& texture, Color color) {
  ui::Image* image = o->AddComponent<ui::Image>();
  image->texture = texture;
  image->color = color;
  return image;
}

ui::Text* Label(GameObject* parent, const std::string& name, const std::string& text,
                Vector2 position, Vector2 size, int fontSize, Color color, bool bold) {
  return ui::Words(ui::Element(parent, name, At(position, size)), text, fontSize, color,
                   bold ? ui::FontStyle::Bold : ui::FontStyle::Normal);
}

// A picture that can be pressed, with an optional label; the press darkens it a little.
ui::Button* PressableButton(GameObject* parent, const std::string& name, Vector2 position,
                            Vector2 size, const std::shared_ptr<platform::Texture>& texture,
                            Color color, const std::string& text, int fontSize, Color textColor,
                            Color pressed = {0.85f, 0.85f, 0.85f, 1}) {
  GameObject* o = ui::Element(parent, name, At(position, size));
  Picture(o, texture, color);
  ui::Button* button = o->AddComponent<ui::Button>();
  button->colors.pressedColor = pressed;
  if (!text.empty()) Label(o, name + " label", text, {0, 4}, size, fontSize, textColor, true);
  return button;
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

// A rounded plain shape (no picture): a pill or a disc at half the shorter side.
ui::Image* Rounded(GameObject* o, Color color, float radius) {
  ui::Image* image = Picture(o, nullptr, color);
  image->cornerRadius = radius;
  return image;
}

// A big rounded pill that is a switch as a whole: its word on the left and a track with a knob
// on the right, green with the knob on the right while on, grey with the knob on the left while
// off. A tap anywhere on the pill flips it.
ui::Toggle* SwitchPill(GameObject* parent, const std::string& name, const std::string& text,
                       Vector2 position, Vector2 size, const ServicesLook& look,
                       ServicesPictures& pictures) {
  GameObject* o = ui::Element(parent, name, At(position, size));
  Picture(o, pictures.Get("ui/services_button"), look.colors.quiet);
  auto* toggle = o->AddComponent<ui::Toggle>();
  toggle->colors.pressedColor = {0.85f, 0.85f, 0.85f, 1};
  const Vector2 track{104, 60};
  const float knob = track.y - 12, margin = 24, trackX = size.x / 2 - margin - track.x / 2;
  // The word fills the pill from its left margin to a little before the track.
  const float wordLeft = -size.x / 2 + margin, wordRight = trackX - track.x / 2 - 10;
  ui::Text* label =
      Label(o, name + " label", text, {(wordLeft + wordRight) / 2, 4},
            {wordRight - wordLeft, size.y}, look.buttonSize - 2, look.colors.quietText, true);
  label->alignment = ui::TextAnchor::MiddleLeft;
  auto state = [&](const char* stateName, Color trackColor, bool right) {
    GameObject* s = ui::Element(o, name + " " + stateName, At({trackX, 0}, track));
    ui::Image* back = Rounded(s, trackColor, track.y / 2);
    back->raycastTarget = false;
    GameObject* k = ui::Element(s, name + " knob", At({(right ? 1 : -1) * (track.x - track.y) / 2, 0}, {knob, knob}));
    Rounded(k, {1, 1, 1, 1}, knob / 2)->raycastTarget = false;
    return back;
  };
  toggle->offGraphic = state("off", {0.78f, 0.76f, 0.86f, 1}, false);
  toggle->onGraphic = state("on", look.colors.on, true);
  toggle->targetGraphic = o->GetComponent<ui::Image>();
  toggle->SetIsOnWithoutNotify(false);
  return toggle;
}

// A rough height for a wrapped paragraph (there is no text measuring before drawing): in the
// UI font a character takes at most about 0.58 of the font size across and a line 1.15 of it; half a
// line to spare covers words pushed to the next line.
float WrappedHeight(const std::string& text, float width, int fontSize) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  const float perLine = std::max(1.0f, width / (0.58f * static_cast<float>(fontSize)));
  const float lines = std::ceil(static_cast<float>(characters) / perLine) + 0.5f;
  return lines * 1.15f * static_cast<float>(fontSize);
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  if (size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

ServicesLook ServicesLook::Load(const std::string& path) {
  ServicesLook look;
  try {
    JsonDocument document = JsonDocument::Load(path, "assets/services.json");
    JsonValue root = document.Root();
    if (!root.IsObject()) root.Fail("must be a JSON object");
    ReadLook(root, look);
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

DialogController* BuildRateUsDialog(GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures) {
  Screen s = MakeScreen(parent, "Rate us", look, pictures);
  Label(s.card, "Rate us title", look.rateTitle, {0, 160}, {620, 70}, look.titleSize,
        look.colors.title, true);
  Label(s.card, "Rate us text", look.rateText, {0, 100}, {620, 50}, look.textSize, look.colors.text,
        false);
  DialogController* dialog = s.root->AddComponent<DialogController>();
  dialog->mainPanel = s.layer;
  dialog->buttons.push_back(
      PressableButton(s.card, "Not now", {0, -165}, {328, 124}, pictures.Get("ui/services_button"),
                      look.colors.quiet, look.rateDismiss, look.buttonSize, look.colors.quietText));
  const float size = static_cast<float>(look.starSize), step = size + 10;
  for (int star = 1; star <= 5; ++star) {
    Color pressed{look.colors.starPressed.r / std::max(look.colors.starOff.r, 0.01f),
                  look.colors.starPressed.g / std::max(look.colors.starOff.g, 0.01f),
                  look.colors.starPressed.b / std::max(look.colors.starOff.b, 0.01f), 1};
    dialog->buttons.push_back(PressableButton(
        s.card, "Star " + std::to_string(star), {(star - 3) * step, -15}, {size, size},
        pictures.Get("ui/services_star"), look.colors.starOff, "", 0, {}, pressed));
  }
  return dialog;
}

DialogController* BuildFeedbackForm(GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures) {
  Screen s = MakeScreen(parent, "Feedback", look, pictures);
  Label(s.card, "Feedback title", look.feedbackTitle, {0, 175}, {620, 64}, look.titleSize,
        look.colors.title, true);
  Label(s.card, "Feedback text", look.feedbackText, {0, 120}, {620, 50}, look.textSize,
        look.colors.text, false);
  DialogController* dialog = s.root->AddComponent<DialogController>();
  dialog->mainPanel = s.layer;
  dialog->buttons.push_back(PressableButton(
      s.card, "Feedback close", {0, -182}, {262, 99}, pictures.Get("ui/services_button"),
      look.colors.accent, look.feedbackClose, look.buttonSize, look.colors.accentText));
  // Two rows of two choices, a gap between any two so that each press finds its own.
  constexpr Vector2 kChoice{292, 104};
  constexpr float kChoiceGap = 10;
  for (size_t i = 0; i < look.feedbackChoices.size(); ++i) {
    const float x = (kChoice.x + kChoiceGap) / 2, y = (kChoice.y + kChoiceGap) / 2;
    Vector2 at{i % 2 == 0 ? -x : x, -17 + (i < 2 ? y : -y)};
    dialog->buttons.push_back(PressableButton(s.card, "Choice " + std::to_string(i + 1), at,
                                              kChoice, pictures.Get("ui/services_button"),
                                              look.colors.quiet, look.feedbackChoices[i],
                                              look.textSize, look.colors.quietText));
  }
  return dialog;
}

TermsAndConditionController* BuildTermsPanel(GameObject* parent, const ServicesLook& look,
                                             ServicesPictures& pictures) {
  Screen s = MakeScreen(parent, "Terms", look, pictures);
  Label(s.card, "Terms title", look.termsTitle, {0, 170}, {620, 70}, look.titleSize,
        look.colors.title, true);
  ui::Text* text = Label(s.card, "Terms text", look.termsText, {0, 35}, {600, 190}, look.textSize,
                         look.colors.text, false);
  text->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
  auto* controller = s.root->AddComponent<TermsAndConditionController>();
  controller->termsAndconditionsPanel = s.layer;
  controller->termsLinkButton = PressableButton(
      s.card, "Terms link", {-170, -165}, {316, 124}, pictures.Get("ui/services_button"),
      look.colors.quiet, look.termsLink, look.buttonSize, look.colors.quietText);
  controller->acceptButton = PressableButton(
      s.card, "Accept", {170, -165}, {316, 124}, pictures.Get("ui/services_button"),
      look.colors.accent, look.termsAccept, look.buttonSize, look.colors.accentText);
  return controller;
}

ui::ScrollRect* BuildFullTermsReader(GameObject* parent, const ServicesLook& look, ServicesPictures& pictures,
                          TermsAndConditionController* terms) {
  Screen s = MakeScreen(parent, "Full terms", look, pictures, {760, 720});
  Label(s.card, "Full terms title", look.fullTermsTitle, {0, 262}, {560, 64}, look.titleSize,
        look.colors.title, true);
  ui::ScrollRect* view = ui::CreateScrollView(s.card, "Full terms text", false, true);
  ui::RectTransform* viewRect = view->gameObject().GetComponent<ui::RectTransform>();
  viewRect->anchoredPosition = {0, -52};
  viewRect->sizeDelta = {680, 500};
  if (auto* panel = view->gameObject().GetComponent<ui::Image>()) {
    panel->color = look.colors.quiet;
    panel->shadowColor = {0, 0, 0, 0};
  }
  if (ui::RectTransform* content = view->content.Get()) {
    if (auto* column = content->gameObject().GetComponent<ui::VerticalLayoutGroup>()) {
      column->spacing = 18;
      column->padding = {20, 20, 20, 28};
    }
    const float width = 680 - 24 - 40;
    for (size_t i = 0; i < look.fullTerms.size(); ++i) {
      const std::string& paragraph = look.fullTerms[i];
      ui::Text* text = Label(&content->gameObject(), "Full terms " + std::to_string(i + 1),
                             paragraph, {}, {width, WrappedHeight(paragraph, width, look.textSize)},
                             look.textSize, look.colors.text, false);
      text->alignment = ui::TextAnchor::UpperLeft;
      text->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
    }
  }
  if (!terms) return view;
  terms->fullTermsPanel = s.layer;
  terms->fullTermsCloseButton =
      PressableButton(s.card, "Full terms close", {316, 296}, {96, 96},
                      pictures.Get("ui/services_close"), {1, 1, 1, 1}, "", 0, {});
  return view;
}

GrownUpsPageController* BuildGrownUpsPage(GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures,
                                          TermsAndConditionController* terms) {
  Screen s = MakeScreen(parent, "Grown-ups", look, pictures, {760, 720});
  auto* page = s.root->AddComponent<GrownUpsPageController>();
  page->pagePanel = s.layer;
  page->terms = terms;
  Label(s.card, "Grown-ups title", look.grownUpsTitle, {0, 262}, {560, 64}, look.titleSize,
        look.colors.title, true);
  page->closeButton = PressableButton(s.card, "Grown-ups close", {316, 296}, {96, 96},
                                      pictures.Get("ui/services_close"), {1, 1, 1, 1}, "", 0, {});
  // Two by two switches, then the buttons, then the about line.
  const Vector2 pill{344, 124};
  const float left = -182, right = 182;
  page->musicToggle = SwitchPill(s.card, "Music switch", look.grownUpsMusic, {left, 146}, pill,
                                 look, pictures);
  page->soundsToggle = SwitchPill(s.card, "Sounds switch", look.grownUpsSounds, {right, 146},
                                  pill, look, pictures);
  page->ratingToggle = SwitchPill(s.card, "Rating switch", look.grownUpsRating, {left, 8}, pill,
                                  look, pictures);
  page->fullscreenToggle = SwitchPill(s.card, "Fullscreen switch", look.grownUpsFullscreen,
                                      {right, 8}, pill, look, pictures);
  page->termsButton = PressableButton(
      s.card, "Grown-ups terms", {left, -134}, {344, 116}, pictures.Get("ui/services_button"),
      look.colors.accent, look.grownUpsTerms, look.buttonSize, look.colors.accentText);
  page->webButton = PressableButton(
      s.card, "Grown-ups web", {right, -134}, {344, 116}, pictures.Get("ui/services_button"),
      look.colors.quiet, look.grownUpsWeb, look.buttonSize, look.colors.quietText);
  std::string about = Replaced(look.grownUpsAbout, "{version}", ProductVersion());
  about = Replaced(about, "{licence}", kProductLicence);
  Label(s.card, "Grown-ups about", about, {0, -256}, {680, 44}, look.textSize - 2,
        look.colors.text, false);
  return page;
}

ParentalGateController* BuildParentalGate(GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures) {
  Screen s = MakeScreen(parent, "Parental gate", look, pictures);
  auto* gate = s.root->AddComponent<ParentalGateController>();
  gate->gatePanel = s.layer;
  gate->questionPattern = look.gateQuestion;
  gate->plusWord = look.gatePlus;
  gate->wrongText = look.gateWrong;
  gate->attempts = look.gateAttempts;
  Label(s.card, "Gate title", look.gateTitle, {0, 190}, {560, 56}, look.titleSize,
        look.colors.title, true);
  gate->hintText = Label(s.card, "Gate hint", "", {0, 150}, {620, 34}, look.textSize - 4,
                         look.colors.wrong, true);
  gate->questionText = Label(s.card, "Gate question", "", {0, 112}, {640, 44}, look.textSize + 2,
                             look.colors.text, false);
  GameObject* answerBox = ui::Element(s.card, "Gate answer", At({0, 45}, {220, 84}));
  Picture(answerBox, pictures.Get("ui/services_button"), look.colors.key);
  gate->answerText = Label(answerBox, "Gate answer text", "?", {0, 3}, {220, 84}, look.keySize,
                           look.colors.keyText, true);
  gate->closeButton = PressableButton(s.card, "Gate close", {300, 205}, {80, 80},
                                      pictures.Get("ui/services_close"), {1, 1, 1, 1}, "", 0, {});
  // Two rows of six keys: 1 to 5 and erase, 6 to 9, 0 and OK, a gap between any two.
  constexpr float kKey = 104, kKeyStep = kKey + 12;
  gate->digitButtons.resize(10);
  const char* labels[2][6] = {{"1", "2", "3", "4", "5", ""}, {"6", "7", "8", "9", "0", nullptr}};
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) {
      Vector2 at{(col - 2.5f) * kKeyStep, -60.0f - row * kKeyStep};
      const char* label = labels[row][col] ? labels[row][col] : look.gateOk.c_str();
      bool ok = row == 1 && col == 5, erase = row == 0 && col == 5;
      ui::Button* key = PressableButton(
          s.card, erase ? std::string("Key erase") : std::string("Key ") + label, at, {kKey, kKey},
          pictures.Get("ui/services_key"), ok ? look.colors.accent : look.colors.key, label,
          ok ? look.buttonSize : look.keySize, ok ? look.colors.accentText : look.colors.keyText);
      if (ok) {
        gate->okButton = key;
      } else if (erase) {
        gate->eraseButton = key;
        GameObject* icon = ui::Element(&key->gameObject(), "Erase icon", At({0, 4}, {60, 60}));
        Picture(icon, pictures.Get("ui/services_erase"), {1, 1, 1, 1})->raycastTarget = false;
      } else
        gate->digitButtons[static_cast<size_t>(label[0] - '0')] = key;
    }
  }
  return gate;
}

}  // namespace plimsy
