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
// The panel itself (text, links, accept button) is built from designer data by
// services/services_ui.h, or comes from the scene.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace plimsy {

class TermsAndConditionController : public platform::Component {
 public:
  PLIMSY_COMPONENT(TermsAndConditionController)

  static constexpr const char* acceptedAggreementKey = "WasAcceptedAgreement";

  platform::Ref<platform::GameObject> termsAndconditionsPanel;
  platform::Ref<platform::ui::Button> acceptButton;

  // True exactly when the key exists and holds 1.
  bool HasAcceptedAgreement() const;
  // Shows the panel and (re)arms the accept button with one listener that stores 1, saves the
  // preferences at once and hides the panel.
  void ShowTermsAndConditionsPanel();
  void HideTermsAndConditionPanel();
};

}  // namespace plimsy
