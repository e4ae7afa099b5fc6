// examples/services_flow.cpp: the services' screens in a real window, as a family meets them:
// the terms panel on the first start, then a "Rate Plimsy" button that asks for stars; four or
// five stars go through the grown-up check before the store page would open, fewer show the
// feedback form. Crash reporting starts as in the application. The address is printed instead
// of starting a browser, so the example runs anywhere.
//
//   example_services_flow [DATA_FOLDER]      (default: a "services-flow" folder in /tmp)
#include <cstdio>
#include <string>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "services/product_settings.h"
#include "platform/sdl_engine.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "platform/url.h"
#include "services/crash_reporting_controller.h"
#include "services/rate_us_controller.h"
#include "services/services_ui.h"

using namespace plimsy;
namespace ui = platform::ui;

namespace {

platform::Task<void> Run(TermsAndConditionController* terms, ui::Button* rate,
                         RateUsController* rateUs) {
  if (!terms->HasAcceptedAgreement()) {
    terms->ShowTermsAndConditionsPanel();
    platform::ConditionAwaiter accepted =
        platform::WaitUntil([terms] { return terms->HasAcceptedAgreement(); });
    co_await accepted;
  }
  std::printf("terms accepted\n");
  std::fflush(stdout);
  rate->gameObject().SetActive(true);
  rateUs->Initialize();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = argc > 1 ? argv[1] : "/tmp/services-flow";
  platform::SetDataFolderOverride(data);
  std::string error;
  platform::EngineOptions options;
  options.title = "Plimsy services";
  std::unique_ptr<platform::Engine> engine = platform::CreateSdlEngine(options, &error);
  if (!engine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ui::UiFonts fonts = ui::FindUiFonts(&error);
  ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);
  platform::SetUrlOpener([](const std::string& url) {
    std::printf("opening %s\n", url.c_str());
    std::fflush(stdout);
    return true;
  });

  platform::GameObject::Create("Crash reporting")->AddComponent<CrashReportingController>();
  ui::Canvas* canvas = ui::CreateCanvas();
  canvas->matchWidthOrHeight = 0.5f;
  platform::GameObject* root = &canvas->gameObject();
  platform::GameObject* page = ui::CreateUiObject("Page", root);
  page->GetComponent<ui::RectTransform>()->StretchToParent();
  page->AddComponent<ui::Image>()->color = {0.98f, 0.96f, 0.9f, 1};
  ui::WidgetStyle style;
  style.accent = {1.0f, 0.54f, 0.24f, 1};
  ui::Button* rate = ui::CreateButton(page, "Rate Plimsy", "Rate Plimsy", style);
  rate->gameObject().SetActive(false);

  ServicesLook look = ServicesLook::Load(ServicesLook::DefaultPath());
  ServicesPictures pictures;
  auto* rateUs = platform::GameObject::Create("Rate us")->AddComponent<RateUsController>();
  rateUs->ratingURL = ProductSettings::GetString("ratingAddress");
  rateUs->rateUsDialog = BuildRateUsDialog(root, look, pictures);
  rateUs->feedBackForm = BuildFeedbackForm(root, look, pictures);
  rateUs->parentalGate = BuildParentalGate(root, look, pictures);
  TermsAndConditionController* terms = BuildTermsPanel(root, look, pictures);
  rate->onClick.AddListener(
      [rateUs] { platform::FireAndForget(rateUs->AskToRateUsAsync(0), "rate us"); });
  platform::FireAndForget(Run(terms, rate, rateUs), "services flow");
  engine->Run();
  std::printf("rated before: %d\n", rateUs->WasRatedBefore() ? 1 : 0);
  return 0;
}
