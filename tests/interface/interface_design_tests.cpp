// The interface's designer data: the real file loads with the generated pictures, and bad
// settings are refused at start naming the file and the field.
#include "interface/interface_design.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/images.h"
#include "util/json_reader.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::GeneratedPicture;

// Any name but "missing/..." is a picture.
std::shared_ptr<platform::Texture> AnyPicture(const std::string& name) {
  if (name.rfind("missing/", 0) == 0) return nullptr;
  return platform::Texture::Create(platform::Image(4, 4), name);
}

TEST(InterfaceDesignTest, TheShippedDesignLoadsWithTheGeneratedPictures) {
  std::unique_ptr<InterfaceDesign> design =
      InterfaceDesign::Load(PLIMSY_ASSETS_DIR, GeneratedPicture);
  ASSERT_TRUE(design);
  for (const char* dialog : {"save", "delete"}) {
    const DialogDesign& d = design->Dialog(dialog);
    EXPECT_FALSE(d.buttons.empty()) << dialog;
    EXPECT_GE(d.buttonSize, kMinTouchTarget) << dialog;
  }
  EXPECT_EQ(design->Dialog("save").buttons.size(), 3u) << "save, discard, cancel";
  EXPECT_EQ(design->Dialog("save").buttons[0].name, "ui/buttons/check");
  EXPECT_TRUE(design->loader.spinner);
  EXPECT_GT(design->loader.speed, 0);
  EXPECT_FLOAT_EQ(design->brushesPanel.delayBeforeClose, 0.2f);
  ASSERT_TRUE(design->palette.slideIn);
  ASSERT_TRUE(design->palette.slideOut);
  EXPECT_EQ(design->palette.slideIn->direction, MoveDirection::Horizontal);
  EXPECT_EQ(design->palette.slideOut->positionEase, platform::Ease::InBack);
  EXPECT_FLOAT_EQ(design->animations.at("DialogPop")->elasticValues->period, 0.45f);
  EXPECT_GT(design->Dialog("delete").subject.x, 0) << "the delete question shows its drawing";
  EXPECT_THROW(design->Dialog("nonexistent"), std::out_of_range);
}

// The smallest valid design; each bad case replaces one piece of it.
std::string Design(const std::string& animations, const std::string& dialogs,
                   const std::string& loader = R"({"spinner": "ui/spinner", "barSize": [300, 40]})",
                   const std::string& palette = R"({"swatch": "ui/s", "ring": "ui/r",
                                                    "showButton": "ui/b", "slideIn": "In"})",
                   const std::string& extra = "") {
  return R"({"elastic": {"Soft": {"amplitude": 1.2, "period": 0.4}},
            "animations": )" +
         animations + R"(, "dialogs": )" + dialogs + R"(, "loader": )" + loader +
         R"(, "brushesPanel": {}, "palette": )" + palette + extra + "}";
}

const char* const kAnimations = R"({"In": {"animatePosition": true, "positionDuration": 0.5}})";
const char* const kDialogs = R"({"save": {"buttons": [{"icon": "ui/check"}]}})";

TEST(InterfaceDesignTest, TheSmallestDesignTakesTheDefaults) {
  auto design = InterfaceDesign::Parse(Design(kAnimations, kDialogs), "interface.json", AnyPicture);
  const AnimationAsset& in = *design->animations.at("In");
  EXPECT_TRUE(in.animateWhenActivated);
  EXPECT_EQ(in.direction, MoveDirection::Vertical);
  EXPECT_EQ(in.positionEase, platform::Ease::OutElastic);
  EXPECT_TRUE(in.animateScale);
  EXPECT_FLOAT_EQ(in.scaleFromValue, 0.1f);
  ASSERT_TRUE(in.elasticValues) << "no elastic settings: the defaults";
  EXPECT_FLOAT_EQ(in.elasticValues->amplitude, 1.70158f);
  EXPECT_FLOAT_EQ(in.elasticValues->period, 0);
  EXPECT_FALSE(in.loop);
  EXPECT_FLOAT_EQ(design->loader.speed, 1);
  EXPECT_FLOAT_EQ(design->brushesPanel.delayBeforeClose, 0.2f);
  EXPECT_EQ(design->palette.slideOut, nullptr);
  EXPECT_FLOAT_EQ(design->Dialog("save").subject.x, 0) << "no subject unless asked for";
}

TEST(InterfaceDesignTest, BadSettingsAreRefusedNamingTheFileAndTheField) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;  // the start of the error
  };
  const Case cases[] = {
      {"negative duration", Design(R"({"In": {"positionDuration": -0.5}})", kDialogs),
       "interface.json: animations.In.positionDuration: must lie between"},
      {"negative delay", Design(R"({"In": {"scaleDelay": -1}})", kDialogs),
       "interface.json: animations.In.scaleDelay: must lie between"},
      {"unknown ease", Design(R"({"In": {"positionEase": "OutWobble"}})", kDialogs),
       "interface.json: animations.In.positionEase: "},
      {"unknown loop type", Design(R"({"In": {"loop": true, "loopType": "Sideways"}})", kDialogs),
       "interface.json: animations.In.loopType: "},
      {"unknown direction", Design(R"({"In": {"direction": "Diagonal"}})", kDialogs),
       "interface.json: animations.In.direction: unknown direction \"Diagonal\""},
      {"unknown elastic settings", Design(R"({"In": {"elasticValues": "Wobbly"}})", kDialogs),
       "interface.json: animations.In.elasticValues: no elastic settings named \"Wobbly\""},
      {"a loop of no length",
       Design(R"({"In": {"loop": true, "animateScale": true, "scaleDuration": 0}})", kDialogs),
       "interface.json: animations.In.loop: a looping animation needs a positive duration"},
      {"a misspelt setting", Design(R"({"In": {"positonDuration": 2}})", kDialogs),
       "interface.json: animations.In.positonDuration: is not a setting of this record"},
      {"a dialog without buttons", Design(kAnimations, R"({"save": {"buttons": []}})"),
       "interface.json: dialogs.save.buttons: a dialog needs at least one button"},
      {"a dialog button without a picture",
       Design(kAnimations, R"({"save": {"buttons": [{"icon": "missing/check"}]}})"),
       "interface.json: dialogs.save.buttons[0].icon: no picture named \"missing/check\""},
      {"a dialog naming no animation",
       Design(kAnimations, R"({"save": {"buttons": [{"icon": "a"}], "animation": "Pop"}})"),
       "interface.json: dialogs.save.animation: no animation named \"Pop\""},
      {"a dialog's subject larger than the dialog",
       Design(
           kAnimations,
           R"({"save": {"buttons": [{"icon": "a"}], "size": [600, 400], "subject": [700, 100]}})"),
       "interface.json: dialogs.save.subject: must fit the dialog"},
      {"a tiny dialog button",
       Design(kAnimations, R"({"save": {"buttons": [{"icon": "a"}], "buttonSize": 40}})"),
       "interface.json: dialogs.save.buttonSize: a touch target must be at least 96 units"},
      {"a loader that never turns",
       Design(kAnimations, kDialogs, R"({"speed": 0, "spinner": "s", "barSize": [300, 40]})"),
       "interface.json: loader.speed: must lie between"},
      {"a loader without a spinner", Design(kAnimations, kDialogs, R"({"barSize": [300, 40]})"),
       "interface.json: loader.spinner: is missing"},
      {"small swatches",
       Design(kAnimations, kDialogs, R"({"spinner": "s", "barSize": [300, 40]})",
              R"({"swatchSize": 64, "swatch": "s", "ring": "r", "showButton": "b",
                  "slideIn": "In"})"),
       "interface.json: palette.swatchSize: a touch target must be at least 96 units"},
      {"a palette that cannot slide",
       Design(kAnimations, kDialogs, R"({"spinner": "s", "barSize": [300, 40]})",
              R"({"swatch": "s", "ring": "r", "showButton": "b"})"),
       "interface.json: palette.slideIn: is missing"},
      {"an unknown section",
       Design(kAnimations, kDialogs, R"({"spinner": "s", "barSize": [300, 40]})",
              R"({"swatch": "s", "ring": "r", "showButton": "b",
                                        "slideIn": "In"})",
              R"(, "toolbar": {})"),
       "interface.json: toolbar: is not a setting of this record"},
  };
  for (const Case& c : cases) {
    try {
      InterfaceDesign::Parse(c.json, "interface.json", AnyPicture);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
          << c.name << ": " << e.what() << "\n  expected to start with: " << c.message;
    }
  }
}

}  // namespace
}  // namespace plimsy
