// The designer data of the application's screens (assets/shell.json): what is refused and what
// the shipped screens hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell_design.h"
#include "board/texture_library.h"
#include "interface/interface_design.h"
#include "platform/engine.h"
#include "ui/ui.h"
#include "util/json_reader.h"

namespace plimsy {
namespace {

class ShellDesignTest : public ::testing::Test {
 protected:
  ShellDesignTest()
      : library_(PLIMSY_GENERATED_DIR),
        pictures_([this](const std::string& name) { return library_.Get(name); }),
        design_(InterfaceDesign::Load(PLIMSY_ASSETS_DIR, pictures_)) {}

  // A design whose main menu holds `element`; the other screens are empty.
  std::string WithElement(const std::string& element) const {
    return "{\"splash\": {\"elements\": []}, \"drawing\": {\"elements\": []},"
           " \"replay\": {\"elements\": []}, \"mainMenu\": {\"elements\": [" +
           element + "]}}";
  }
  std::unique_ptr<ShellDesign> Parse(const std::string& json) const {
    return ShellDesign::Parse(json, "shell.json", *design_, pictures_);
  }

  platform::HeadlessEngine engine_;
  TextureLibrary library_;
  TextureSource pictures_;
  std::unique_ptr<InterfaceDesign> design_;
};

TEST_F(ShellDesignTest, TheShippedScreensLoad) {
  auto shell = ShellDesign::Load(PLIMSY_ASSETS_DIR, *design_, pictures_);
  for (const char* name :
       {"playBtn", "letsPlimsyBtn", "galleryBtn", "myDrawingsBtn", "musicToggle"})
    EXPECT_NE(ShellDesign::Find(shell->mainMenu, name), nullptr) << name;
  for (const char* name : {"backButton", "tasksToolbar", "newPageBtn", "saveBtn", "brushesBtn",
                           "replayBtn", "savePictureBtn", "currentColorIndicator", "exportDone"})
    EXPECT_NE(ShellDesign::Find(shell->drawing, name), nullptr) << name;
  for (const char* name : {"ReplayToolbar", "replayPlayPause", "replayStop", "replaySlower",
                           "replayPace", "replayFaster", "replayRandom", "movieBtn"})
    EXPECT_NE(ShellDesign::Find(shell->replay, name), nullptr) << name;
}

TEST_F(ShellDesignTest, BadElementsAreRefusedWithTheFieldAndTheReason) {
  struct Case {
    std::string element;
    std::string says;
  };
  const Case cases[] = {
      {R"({"name": "a", "kind": "dial", "icon": "ui/buttons/play"})", "unknown kind"},
      {R"({"name": "a", "icon": "ui/buttons/play", "size": 60})", "touch target"},
      {R"({"name": "a", "icon": "ui/buttons/nothing"})", "no picture named"},
      {R"({"name": "a", "icon": "ui/buttons/play", "colour": [1, 0, 0, 1]})", "is not a setting"},
      {R"({"name": "a", "kind": "toggle", "icon": "ui/buttons/music_on"})", "offIcon"},
      {R"({"name": "a", "kind": "text"})", "needs its words"},
      {R"({"name": "a", "kind": "row", "children": []})", "at least one element"},
      {R"({"name": "a", "icon": "ui/buttons/play", "animation": "Wobble"})", "no animation"},
      {R"({"name": "a", "icon": "ui/buttons/play", "place": {"anchor": [2, 0]}})", "between"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    try {
      Parse(WithElement(c.element));
      ADD_FAILURE() << "accepted";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), "shell.json");
    }
  }
  EXPECT_THROW(Parse(R"({"mainMenu": {"elements": []}})"), AssetError);  // screens missing
}

}  // namespace
}  // namespace plimsy
