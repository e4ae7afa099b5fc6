#include "services/terms_and_condition_controller.h"

#include "platform/prefs.h"

namespace plimsy {

bool TermsAndConditionController::HasAcceptedAgreement() const {
  platform::PreferenceStore& prefs = platform::Prefs();
  return prefs.HasKey(acceptedAggreementKey) && prefs.GetInt(acceptedAggreementKey) == 1;
}

void TermsAndConditionController::ShowTermsAndConditionsPanel() {
  if (platform::GameObject* panel = termsAndconditionsPanel.Get()) panel->SetActive(true);
  platform::ui::Button* button = acceptButton.Get();
  if (!button) return;
  button->onClick.RemoveAllListeners();
  platform::Ref<TermsAndConditionController> self(this);
  button->onClick.AddListener([self] {
    platform::PreferenceStore& prefs = platform::Prefs();
    prefs.SetInt(acceptedAggreementKey, 1);
    prefs.Save();
    if (TermsAndConditionController* c = self.Get()) c->HideTermsAndConditionPanel();
  });
}

void TermsAndConditionController::HideTermsAndConditionPanel() {
  if (platform::GameObject* panel = termsAndconditionsPanel.Get()) panel->SetActive(false);
}

}  // namespace plimsy
