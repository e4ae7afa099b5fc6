// The element builder makes every kind of designer-data element out of the element words, under
// its own name and with its parts named as the trace and the code find them.
#include "interface/element_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interface/screen_widgets.h"
#include "interface_test_support.h"
#include "platform/images.h"
#include "util/json_reader.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using platform::GameObject;
namespace ui = platform::ui;

using testing::GeneratedPicture;

class ElementBuilderTest : public testing::InterfaceTest {
 protected:
  ElementBuilderTest()
      : design(InterfaceDesign::Load(PLIMSY_ASSETS_DIR, GeneratedPicture)),
        builder(*design, GeneratedPicture),
        elements(builder, "test.json", named) {}

  ElementDesign Read(const std::string& json) const {
    JsonDocument doc = JsonDocument::Parse(json, "test.json");
    return ReadElement(doc.Root(), *design, GeneratedPicture);
  }
  GameObject* Build(const std::string& json) { return elements.Build(root(), Read(json)); }

  static std::vector<std::string> ChildNames(const GameObject& o) {
    std::vector<std::string> names;
    for (size_t i = 0; i < o.ChildCount(); ++i) names.push_back(o.Child(i)->name());
    return names;
  }

  std::unique_ptr<InterfaceDesign> design;
  InterfaceBuilder builder;
  NamedElements named;
  ElementBuilder elements;
};

TEST_F(ElementBuilderTest, EachKindIsMadeOfItsNamedParts) {
  struct Case {
    const char* json;
    bool button, toggle, text, image;
    std::vector<std::string> children;
    Vector2 size;
  };
  const Case cases[] = {
      {R"({"name": "b", "icon": "ui/buttons/play", "size": 120})",
       true,
       false,
       false,
       false,
       {"Icon"},
       {120, 120}},
      {R"({"name": "b", "kind": "picture", "icon": "ui/buttons/play", "size": 150})",
       false,
       false,
       false,
       true,
       {},
       {150, 150}},
      {R"({"name": "b", "kind": "pill", "icon": "ui/buttons/check", "text": "Go", "size": 112,
           "width": 400})",
       true,
       false,
       false,
       true,
       {"Icon", "Label"},
       {400, 112}},
      {R"({"name": "b", "kind": "toggle", "icon": "ui/buttons/music_on",
           "offIcon": "ui/buttons/music_off", "size": 124})",
       false,
       true,
       false,
       false,
       {"On", "Off"},
       {124, 124}},
      {R"({"name": "b", "kind": "text", "text": "x6", "fontSize": 48, "width": 104})",
       false,
       false,
       true,
       false,
       {},
       {104, 72}},
      {R"({"name": "b", "kind": "row", "children": [
           {"name": "one", "icon": "ui/buttons/play", "size": 100},
           {"name": "two", "icon": "ui/buttons/stop", "size": 100}]})",
       false,
       false,
       false,
       false,
       {"one", "two"},
       {}},
      {R"({"name": "b", "kind": "panel", "size": 100, "padding": 10, "children": [
           {"name": "one", "icon": "ui/buttons/play", "size": 100}]})",
       false,
       false,
       false,
       true,
       {"one"},
       {}},
      {R"({"name": "b", "kind": "badge", "size": 50})",
       false,
       false,
       false,
       true,
       {"Ring"},
       {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    GameObject* o = Build(c.json);
    EXPECT_EQ(o->name(), "b");
    EXPECT_EQ(o->parent(), root());
    EXPECT_EQ(named.at("b").Get(), o) << "recorded by name";
    EXPECT_EQ(o->GetComponent<ui::Button>() != nullptr, c.button);
    EXPECT_EQ(o->GetComponent<ui::Toggle>() != nullptr, c.toggle);
    EXPECT_EQ(o->GetComponent<ui::Text>() != nullptr, c.text);
    EXPECT_EQ(o->GetComponent<ui::Image>() != nullptr, c.image);
    EXPECT_EQ(ChildNames(*o), c.children);
    if (c.size.x > 0) {
      EXPECT_EQ(ui::RectOf(o)->sizeDelta.x, c.size.x);
      EXPECT_EQ(ui::RectOf(o)->sizeDelta.y, c.size.y);
    }
    GameObject::Destroy(o);
  }
}

TEST_F(ElementBuilderTest, APlaceAnUprightPlaceAndAnAnimationAreWhereTheDesignSays) {
  GameObject* o = Build(R"({"name": "playBtn", "icon": "ui/buttons/play", "size": 200,
      "place": {"anchor": [0.5, 0], "pivot": [0.5, 0], "position": [0, 44]},
      "portrait": {"anchor": [0, 1], "position": [20, -20]}, "animation": "Breathe"})");
  ui::RectTransform* rt = ui::RectOf(o);
  EXPECT_EQ(rt->anchorMin.y, 0);
  EXPECT_EQ(rt->anchorMax.y, 0);
  EXPECT_EQ(rt->anchoredPosition.y, 44);
  auto* upright = o->GetComponent<OrientedPlacement>();
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->uprightAnchor->x, 0);
  EXPECT_EQ(upright->uprightPosition->x, 20);
  // A looping animation plays on the picture, so the control keeps its place under a finger.
  ASSERT_TRUE(design->animations.at("Breathe")->loop);
  EXPECT_EQ(o->GetComponent<Animated>(), nullptr);
  EXPECT_NE(o->Child(0)->GetComponent<Animated>(), nullptr);
  GameObject* once = Build(R"({"name": "t", "kind": "text", "text": "Hi", "animation": "Pop"})");
  EXPECT_NE(once->GetComponent<Animated>(), nullptr);
  EXPECT_EQ(once->GetComponent<OrientedPlacement>(), nullptr);
}

TEST_F(ElementBuilderTest, ABadgeSitsOnTheCornerOfTheElementItAttachesToBuiltBefore) {
  GameObject* host = Build(R"({"name": "brushesBtn", "icon": "ui/buttons/brushes", "size": 112})");
  GameObject* badge = Build(R"({"name": "dot", "kind": "badge", "size": 50,
                                "attachTo": "brushesBtn"})");
  EXPECT_EQ(badge->parent(), host);
  EXPECT_EQ(ui::RectOf(badge)->anchorMin.x, 1);
  EXPECT_EQ(ui::RectOf(badge)->anchorMin.y, 1);
  EXPECT_EQ(ui::RectOf(badge)->anchoredPosition.x, -10);
  try {
    Build(R"({"name": "lost", "kind": "badge", "attachTo": "nothingYet"})");
    FAIL() << "an element attached to nothing is refused";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("nothingYet"), std::string::npos) << e.what();
  }
}

TEST_F(ElementBuilderTest, AScreenWithABackgroundTakesTheTouchesAndCoversWithItsPicture) {
  JsonDocument doc = JsonDocument::Parse(
      R"({"background": "ui/menu_background", "backgroundColor": [0.9, 0.9, 1, 1],
          "elements": [{"name": "go", "icon": "ui/buttons/play", "size": 120}]})",
      "test.json");
  GameObject* screen = ui::Stretched(root(), "Screen");
  elements.Screen(screen, ReadScreen(doc.Root(), *design, GeneratedPicture));
  auto* face = screen->GetComponent<ui::Image>();
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->raycastTarget);
  EXPECT_FLOAT_EQ(face->color.r, 0.9f);
  EXPECT_EQ(ChildNames(*screen), (std::vector<std::string>{"Background", "go"}));
  EXPECT_NE(screen->Child(0)->GetComponent<CoverFit>(), nullptr);
  EXPECT_FALSE(screen->Child(0)->GetComponent<ui::Image>()->raycastTarget);
}

TEST_F(ElementBuilderTest, ABuiltButtonAnswersAFingerAndAToggleFlips) {
  GameObject* b = Build(R"({"name": "go", "icon": "ui/buttons/play", "size": 120})");
  GameObject* t = Build(R"({"name": "sw", "kind": "toggle", "icon": "ui/buttons/random",
      "offIcon": "ui/buttons/random", "size": 120,
      "place": {"anchor": [0, 0], "position": [100, 100]}})");
  int presses = 0;
  b->GetComponent<ui::Button>()->onClick.AddListener([&] { ++presses; });
  Frames(1);
  Tap(*b);
  EXPECT_EQ(presses, 1);
  ui::Toggle* toggle = t->GetComponent<ui::Toggle>();
  EXPECT_TRUE(toggle->IsOn());
  Tap(*t);
  EXPECT_FALSE(toggle->IsOn());
  // The same picture for both states: the off one is the faded on one.
  EXPECT_LT(dynamic_cast<ui::Image*>(toggle->offGraphic.Get())->color.a, 1);
}

TEST_F(ElementBuilderTest, FramesCardsWordsAndWidgetsAreMadeOfTheirNamedParts) {
  struct Case {
    const char* json;
    bool button, image, imageTakesTouches, text, safeArea, column;
    std::vector<std::string> children;
  };
  const Case cases[] = {
      {R"({"name": "b", "kind": "frame", "children": [{"name": "in", "kind": "frame"}]})", false,
       false, false, false, false, false, {"in"}},
      {R"({"name": "b", "kind": "safeArea"})", false, false, false, false, true, false, {}},
      {R"({"name": "b", "kind": "backdrop", "color": [1, 0, 0, 1]})", false, true, true, false,
       false, false, {}},
      {R"({"name": "b", "kind": "backdrop", "icon": "ui/menu_background", "children": [
           {"name": "in", "kind": "frame"}]})",
       false, true, true, false, false, false, {"Background Picture", "in"}},
      {R"({"name": "b", "kind": "label", "text": "Hello", "fontSize": 50})", false, false, false,
       true, false, false, {}},
      {R"({"name": "b", "kind": "pictureButton", "icon": "ui/buttons/back", "size": 120})", true,
       true, true, false, false, false, {}},
      {R"({"name": "b", "kind": "card", "look": {"cornerRadius": 12}})", false, true, false,
       false, false, false, {}},
      {R"({"name": "b", "kind": "card", "touches": true})", false, true, true, false, false,
       false, {}},
      {R"({"name": "b", "kind": "slot"})", false, true, false, false, false, false, {}},
      {R"({"name": "b", "kind": "words", "text": "", "align": "left"})", false, false, false,
       true, false, false, {}},
      {R"({"name": "b", "kind": "column", "children": [{"name": "in", "kind": "frame"}]})", false,
       false, false, false, false, true, {"in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    GameObject* o = Build(c.json);
    EXPECT_EQ(o->name(), "b");
    EXPECT_EQ(named.at("b").Get(), o) << "recorded by name";
    EXPECT_EQ(o->GetComponent<ui::Button>() != nullptr, c.button);
    ui::Image* image = o->GetComponent<ui::Image>();
    EXPECT_EQ(image != nullptr, c.image);
    if (image) {
      EXPECT_EQ(image->raycastTarget, c.imageTakesTouches);
    }
    EXPECT_EQ(o->GetComponent<ui::Text>() != nullptr, c.text);
    EXPECT_EQ(o->GetComponent<ui::SafeAreaFitter>() != nullptr, c.safeArea);
    EXPECT_EQ(o->GetComponent<ui::VerticalLayoutGroup>() != nullptr, c.column);
    EXPECT_EQ(ChildNames(*o), c.children);
    GameObject::Destroy(o);
  }
}

TEST_F(ElementBuilderTest, ARectPlacesTheElementWholeAndWidgetsTakeTheirSettings) {
  GameObject* picture = Build(R"({"name": "p", "kind": "picture", "icon": "ui/buttons/play",
      "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 1], "pivot": [0, 1],
               "position": [8, -4], "size": [-20, 350]}})");
  ui::RectTransform* rt = ui::RectOf(picture);
  EXPECT_EQ(rt->anchorMin, (Vector2{0, 0.5f}));
  EXPECT_EQ(rt->anchorMax, (Vector2{1, 1}));
  EXPECT_EQ(rt->pivot, (Vector2{0, 1}));
  EXPECT_EQ(rt->anchoredPosition, (Vector2{8, -4}));
  EXPECT_EQ(rt->sizeDelta, (Vector2{-20, 350})) << "the rect's size, not the kind's";

  GameObject* words = Build(R"({"name": "w", "kind": "words", "text": "0.30", "align": "right",
      "bold": false, "alpha": 0.5})");
  ui::Text* text = words->GetComponent<ui::Text>();
  EXPECT_EQ(text->alignment, ui::TextAnchor::MiddleRight);
  EXPECT_EQ(text->fontStyle, ui::FontStyle::Normal);
  EXPECT_FLOAT_EQ(text->color.a, 0.5f);
  EXPECT_EQ(text->color.r, design->text.color.r) << "the interface's text colour";
  EXPECT_EQ(text->horizontalOverflow, ui::HorizontalWrapMode::Overflow);

  GameObject* sw = Build(R"({"name": "s", "kind": "switch",
      "place": {"anchor": [1, 0.5], "position": [-12, 0]}})");
  EXPECT_EQ(sw->parent(), root()) << "the toolkit's switch itself, not one inside an element";
  ASSERT_NE(sw->GetComponent<ui::Toggle>(), nullptr);
  EXPECT_FALSE(sw->GetComponent<ui::Toggle>()->IsOn());
  EXPECT_EQ(ui::RectOf(sw)->anchoredPosition, (Vector2{-12, 0}));

  GameObject* slider = Build(R"({"name": "l", "kind": "slider", "range": [0.05, 3]})");
  ASSERT_NE(slider->GetComponent<ui::Slider>(), nullptr);
  EXPECT_FLOAT_EQ(slider->GetComponent<ui::Slider>()->minValue, 0.05f);
  EXPECT_FLOAT_EQ(slider->GetComponent<ui::Slider>()->maxValue, 3);

  GameObject* pill = Build(R"({"name": "n", "kind": "pill", "icon": "ui/buttons/check",
      "text": "Let's draw!", "size": 120, "width": 400, "wrap": true})");
  ASSERT_EQ(ChildNames(*pill), (std::vector<std::string>{"Icon", "Label"}));
  EXPECT_EQ(pill->Child(1)->GetComponent<ui::Text>()->horizontalOverflow,
            ui::HorizontalWrapMode::Wrap)
      << "its words wrap into lines";
}

TEST_F(ElementBuilderTest, SettingsOfTheOtherKindsAreRefusedWithTheField) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"name": "b", "kind": "frame", "wrap": true})", "test.json: wrap: only a pill"},
      {R"({"name": "b", "kind": "frame", "look": {}})", "test.json: look: only a card"},
      {R"({"name": "b", "kind": "words", "text": "", "align": "top"})",
       "test.json: align: must be left, center or right"},
      {R"({"name": "b", "kind": "slider", "range": [3, 1]})",
       "test.json: range: must be [min, max] with min < max"},
      {R"({"name": "b", "kind": "label"})", "test.json: text: a text needs its words"},
      {R"({"name": "b", "kind": "pictureButton", "icon": "ui/buttons/back", "size": 60})",
       "test.json: size: a touch target must be at least 96 units"},
      {R"({"name": "b", "kind": "words", "text": "", "children": []})",
       "test.json: children: only rows, panels"},
      {R"({"name": "b", "kind": "frame", "rect": {"size": [1, 2], "width": 3}})",
       "test.json: rect.width: is not a setting of this record"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.json);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// Captions and plates, the boxes the services' screens are made of: a box of the size given,
// placed by its centre; a plate's words on a "<name> label" box; "$name" values are left for
// the screen's owner to fill in.
class BoxElementTest : public ElementBuilderTest {
 protected:
  static ElementDesign ReadBox(const std::string& json) {
    JsonDocument doc = JsonDocument::Parse(json, "test.json");
    std::optional<ElementDesign> e = ReadBoxElement(doc.Root(), GeneratedPicture);
    if (!e) throw AssetError("test.json", "kind", "not a box");
    return *e;
  }
};

TEST_F(BoxElementTest, APlateIsATintedPictureButtonWithItsWordsAndACaptionIsATextInABox) {
  GameObject* plate = Build(R"({"name": "Go", "kind": "plate", "place": {"position": [10, -20]},
      "width": 300, "height": 110, "picture": "ui/services_button", "color": [1, 0.5, 0, 1],
      "press": true, "text": "Go on", "fontSize": 30, "textColor": [0, 0, 1, 1],
      "children": [{"name": "Go note", "kind": "caption", "width": 100, "height": 40,
                    "text": "hi", "bold": true, "wrap": true}]})");
  EXPECT_EQ(ChildNames(*plate), (std::vector<std::string>{"Go label", "Go note"}));
  EXPECT_EQ(ui::RectOf(plate)->sizeDelta, (Vector2{300, 110}));
  EXPECT_EQ(ui::RectOf(plate)->anchoredPosition, (Vector2{10, -20}));
  auto* image = plate->GetComponent<ui::Image>();
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->texture);
  EXPECT_EQ(image->color, (Color{1, 0.5f, 0, 1}));
  EXPECT_TRUE(plate->GetComponent<ui::Button>());
  ui::Text* label = plate->Child(0)->GetComponent<ui::Text>();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "Go on");
  EXPECT_EQ(label->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(label->fontStyle, ui::FontStyle::Bold);
  ui::Text* note = plate->Child(1)->GetComponent<ui::Text>();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->horizontalOverflow, ui::HorizontalWrapMode::Wrap);
  EXPECT_EQ(named.count("Go note"), 1u);

  // Not pressed and taking no touches: a picture on the card.
  GameObject* still = Build(R"({"name": "Still", "kind": "plate", "width": 60, "height": 60,
      "picture": "ui/services_button", "touches": false})");
  EXPECT_FALSE(still->GetComponent<ui::Button>());
  EXPECT_FALSE(still->GetComponent<ui::Image>()->raycastTarget);
  EXPECT_EQ(still->ChildCount(), 0u);

  // A switch: the whole plate flips it; off at first, its track and knob on the right.
  GameObject* sw = Build(R"({"name": "Sw", "kind": "switchPlate", "width": 344, "height": 124,
      "picture": "ui/services_button", "text": "Music", "fontSize": 28,
      "onColor": [0, 1, 0, 1]})");
  EXPECT_EQ(ChildNames(*sw), (std::vector<std::string>{"Sw label", "Sw off", "Sw on"}));
  EXPECT_EQ(ChildNames(*sw->Child(1)), (std::vector<std::string>{"Sw knob"}));
  auto* toggle = sw->GetComponent<ui::Toggle>();
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(toggle->onGraphic->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(sw->Child(0)->GetComponent<ui::Text>()->alignment, ui::TextAnchor::MiddleLeft);
  EXPECT_GT(ui::RectOf(sw->Child(2))->anchoredPosition.x, 0) << "the track is on the right";
}

TEST_F(BoxElementTest, AReaderScrollsThroughItsParagraphsWrappedAtTheWidthLeftInside) {
  GameObject* reader = Build(R"({"name": "Read", "kind": "reader", "place": {"position": [0, -50]},
      "width": 680, "height": 500, "color": [0.9, 0.9, 1, 1], "spacing": 18,
      "padding": [20, 20, 20, 28], "paragraphName": "Para", "fontSize": 26,
      "paragraphs": ["One short one.", "A second paragraph, a good deal longer than the first, )"
                             R"(so that it takes more than one line of the reader."]})");
  auto* view = reader->GetComponent<ui::ScrollRect>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->content);
  EXPECT_EQ(ui::RectOf(reader)->sizeDelta, (Vector2{680, 500}));
  EXPECT_EQ(reader->GetComponent<ui::Image>()->shadowColor.a, 0) << "a flat panel";
  GameObject& content = view->content->gameObject();
  EXPECT_EQ(ChildNames(content), (std::vector<std::string>{"Para 1", "Para 2"}));
  const Vector2 first = ui::RectOf(content.Child(0))->sizeDelta;
  const Vector2 second = ui::RectOf(content.Child(1))->sizeDelta;
  EXPECT_EQ(first.x, 680 - 24 - 40) << "the viewport's inset and the padding left out";
  EXPECT_GT(second.y, first.y) << "a longer paragraph is given more lines";
  ui::Text* text = content.Child(1)->GetComponent<ui::Text>();
  EXPECT_EQ(text->horizontalOverflow, ui::HorizontalWrapMode::Wrap);
  EXPECT_EQ(text->alignment, ui::TextAnchor::UpperLeft);
  EXPECT_EQ(ReadBox(R"({"name": "R", "kind": "reader", "width": 100, "height": 100,
                        "paragraphs": "$terms.full"})").references.at("paragraphs"),
            "terms.full");
}

TEST_F(BoxElementTest, ReferencesAreKeptForTheOwnerAndBadBoxesAreRefused) {
  ElementDesign e = ReadBox(R"({"name": "x", "kind": "plate", "width": "$star", "height": 120,
      "color": "$quiet", "text": "$rateUs.dismiss", "fontSize": "$button", "press": true})");
  EXPECT_EQ(e.references, (std::map<std::string, std::string>{{"width", "star"},
                                                              {"color", "quiet"},
                                                              {"text", "rateUs.dismiss"},
                                                              {"fontSize", "button"}}));
  EXPECT_TRUE(e.text.empty()) << "a reference is not a text";
  struct Case {
    const char* json;
    const char* field;
  };
  const Case refused[] = {
      {R"({"name": "x", "kind": "caption", "width": 10})", "height"},
      {R"({"name": "x", "kind": "caption", "width": 10, "height": 10, "press": true})", "press"},
      {R"({"name": "x", "kind": "plate", "width": 40, "height": 40, "press": "yes"})", "press"},
      {R"({"name": "x", "kind": "plate", "width": 100, "height": 100,
           "children": [{"name": "y", "icon": "ui/buttons/play"}]})", "kind"},
  };
  for (const Case& c : refused) {
    try {
      ReadBox(c.json);
      ADD_FAILURE() << c.json << " was taken";
    } catch (const AssetError& error) {
      EXPECT_NE(error.field().find(c.field), std::string::npos) << c.json << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace plimsy
