// services/terms_and_condition_controller.h: the terms-and-conditions gate. The application
// waits behind the panel until the agreement has been accepted once; acceptance is stored for
// good in the preference "WasAcceptedAgreement" (1). Main thread only.
//
// The start-up uses it like this (platform/tasks.h):
//   if (!terms.HasAcceptedAgreement()) {
//     terms.ShowTermsAndConditionsPanel();
//     co_await WaitUntil([&] { return terms.HasAcceptedAgreement(); });
//   }
// There is no decline and no time-out. Showing the panel again never stacks accept actions.
// The short note links to the full terms, which open inside the application in a scrolling
// reader in front of everything (the grown-ups' page opens the same reader); closing the
// reader goes back to where it was opened from, and reading accepts nothing.
// The panels themselves (texts, buttons) are built from designer data by services/services_ui.h,
// or come from the scene.
#pragma once

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {

class TermsAndConditionController : public platform::Component {
 public:
  PLIMSY_COMPONENT(TermsAndConditionController)

  static constexpr const char* acceptedAggreementKey = "WasAcceptedAgreement";

  platform::Ref<platform::GameObject> termsAndconditionsPanel;
  platform::Ref<platform::ui::Button> acceptButton;
  // The short note's link to the full terms, and the reader of the full terms.
  platform::Ref<platform::ui::Button> termsLinkButton;
  platform::Ref<platform::GameObject> fullTermsPanel;
  platform::Ref<platform::ui::Button> fullTermsCloseButton;

  // True exactly when the key exists and holds 1.
  bool HasAcceptedAgreement() const;
  // Shows the panel and (re)arms the accept button with one listener that stores 1, saves the
  // preferences at once and hides the panel.
  void ShowTermsAndConditionsPanel();
  void HideTermsAndConditionPanel();

  // The reader of the full terms (the link and the close button do these; their actions are
  // added at the first showing of either panel, once).
  void ShowFullTerms();
  void HideFullTerms();
  bool IsShowingFullTerms() const;

 private:
  void WireFullTerms();
  bool fullTermsWired_ = false;
};

}  // namespace plimsy
