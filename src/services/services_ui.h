// services/services_ui.h: the services' screens, built from designer data (assets/services.json)
// by the element builder (interface/element_builder.h) with the generated pictures
// ("ui/services_*"): the rating question (a row of five big stars
// and a "Not now" button), the friendly feedback form, the terms panel with its link to the
// reader of the full terms, the parental gate's number pad and the grown-ups' page (four big
// switches, the terms, the web page when there is one, the version and licence). Every screen is a full-screen layer with a soft backdrop that takes every touch,
// and a rounded white card in the middle, sized for a 1280 x 800 reference canvas; the canvas
// scales it to the screen. Main thread only.
//
// The "screens" section of the file lays each screen out: its card's size and the elements on it
// (captions, plates, switch plates, a reader: interface/element_design.h), whose texts, colours
// and sizes name the look's values ("$rateUs.title", "$quiet", "$text-4"). Each builder fills them
// in, builds the card and binds its controller to the elements by name ("Not now", "Star 1",
// "Key 7", "Music switch"...). A file without a layout of its own, or with a damaged one
// (logged), gets the shipped one.
//
// Designer data is checked as it is read: a problem is logged as "<file>: <field>: <what is
// wrong>" and the field keeps its built-in value, so a damaged file still gives usable screens.
// A missing picture draws as a plain rounded-corner-less rectangle of its colour.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interface/dialog_controller.h"
#include "platform/engine.h"
#include "util/math.h"
#include "platform/texture.h"
#include "services/grown_ups_page.h"
#include "services/parental_gate.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {

struct ServicesLook {
  struct Colors {
    Color backdrop{0.165f, 0.129f, 0.271f, 0.63f};
    Color card{1, 1, 1, 1};
    Color title{0.294f, 0.247f, 0.549f, 1};
    Color text{0.369f, 0.337f, 0.502f, 1};
    Color accent{1, 0.541f, 0.239f, 1};
    Color accentText{1, 1, 1, 1};
    Color quiet{0.933f, 0.918f, 0.984f, 1};
    Color quietText{0.369f, 0.337f, 0.502f, 1};
    Color starOff{1, 0.831f, 0.361f, 1};
    Color starPressed{1, 0.690f, 0.125f, 1};
    Color key{0.953f, 0.941f, 1, 1};
    Color keyText{0.294f, 0.247f, 0.549f, 1};
    Color wrong{0.878f, 0.278f, 0.357f, 1};
    Color on{0.3f, 0.78f, 0.42f, 1};  // a switch that is on
  } colors;
  int titleSize = 40, textSize = 26, buttonSize = 30, keySize = 40, starSize = 112;

  std::string rateTitle = "Do you like Plimsy?";
  std::string rateText = "Tap a star to tell us!";
  std::string rateDismiss = "Not now";
  std::string feedbackTitle = "Thank you!";
  std::string feedbackText = "What would make Plimsy even better?";
  std::vector<std::string> feedbackChoices = {"More brushes", "More colours", "It was tricky",
                                              "Something else"};
  std::string feedbackClose = "Close";
  std::string termsTitle = "Hello, grown-ups!";
  std::string termsText =
      "Plimsy keeps every drawing on this device. Please read and accept our terms before your "
      "child starts painting.";
  std::string termsAccept = "I agree";
  std::string termsLink = "Read the terms";
  std::string fullTermsTitle = "Our terms";
  // The full terms, one text per paragraph.
  std::vector<std::string> fullTerms = {
      "Plimsy is a finger-painting application for children. It is free software under the "
      "GNU General Public License, version 3 or later (GPL-3.0-or-later), and comes with no "
      "warranty."};
  std::string gateTitle = "Grown-ups only";
  std::string gateQuestion = "What is {sum}?";
  std::string gatePlus = "plus";
  std::string gateWrong = "Not quite. Try this one:";
  std::string gateOk = "OK";
  int gateAttempts = 3;
  std::string grownUpsTitle = "For grown-ups";
  std::string grownUpsMusic = "Music";
  std::string grownUpsSounds = "Sounds";
  std::string grownUpsRating = "Ask to rate";
  std::string grownUpsFullscreen = "Full screen";
  std::string grownUpsTerms = "Our terms";
  std::string grownUpsWeb = "Help online";
  // {version} and {licence} are replaced.
  std::string grownUpsAbout = "Plimsy {version} \u00b7 free software, {licence}";

  // The file whose "screens" section lays the screens out (empty: DefaultPath()'s).
  std::string layoutFile;

  // Reads the file over the built-in values (see the top of this header).
  static ServicesLook Load(const std::string& path);
  // assets/services.json of the folder the build names.
  static std::string DefaultPath();
};

// The generated pictures, loaded once by name ("ui/services_panel") from a folder.
class ServicesPictures {
 public:
  explicit ServicesPictures(std::string folder = DefaultFolder()) : folder_(std::move(folder)) {}
  // Where the build writes the pictures: $PLIMSY_ART_DIR when set, else the build's folder.
  static std::string DefaultFolder();
  // Null when the picture is missing (logged once).
  std::shared_ptr<platform::Texture> Get(const std::string& name);

 private:
  std::string folder_;
  std::map<std::string, std::shared_ptr<platform::Texture>> loaded_;
};

// Each builder makes its screen as the last child of `parent` (an element that covers the
// screen, such as a root canvas), hidden, and returns the component that drives it.
// Rating dialog: buttons[0] is "Not now", buttons[1..5] the stars.
DialogController* BuildRateUsDialog(platform::GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures);
// Feedback form: buttons[0] closes, buttons[1..] are the choices (each closes it too).
DialogController* BuildFeedbackForm(platform::GameObject* parent, const ServicesLook& look,
                                    ServicesPictures& pictures);
TermsAndConditionController* BuildTermsPanel(platform::GameObject* parent, const ServicesLook& look,
                                             ServicesPictures& pictures);
ParentalGateController* BuildParentalGate(platform::GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures);
// The grown-ups' page; its full-terms button opens the reader of `terms` (hidden without one).
GrownUpsPageController* BuildGrownUpsPage(platform::GameObject* parent, const ServicesLook& look,
                                          ServicesPictures& pictures,
                                          TermsAndConditionController* terms);
// The reader of the full terms, given to `terms` (build it after the screens it opens over, so
// that it is in front of them). Returns its scrolling view of the text.
platform::ui::ScrollRect* BuildFullTermsReader(platform::GameObject* parent, const ServicesLook& look,
                          ServicesPictures& pictures, TermsAndConditionController* terms);

}  // namespace plimsy
