#include "services/terms_and_condition_controller.h"

#include "platform/prefs.h"

namespace plimsy {

bool TermsAndConditionController::HasAcceptedAgreement() const {
  platform::PreferenceStore& prefs = platform::Prefs();
  return prefs.HasKey(acceptedAggreementKey) && prefs.GetInt(acceptedAggreementKey) == 1;
}

void TermsAndConditionController::ShowTermsAndConditionsPanel() {
  WireFullTerms();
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

void TermsAndConditionController::WireFullTerms() {
  if (fullTermsWired_) return;
  fullTermsWired_ = true;
  platform::Ref<TermsAndConditionController> self(this);
  if (platform::ui::Button* link = termsLinkButton.Get())
    link->onClick.AddListener([self] {
      if (TermsAndConditionController* c = self.Get()) c->ShowFullTerms();
    });
  if (platform::ui::Button* close = fullTermsCloseButton.Get())
    close->onClick.AddListener([self] {
      if (TermsAndConditionController* c = self.Get()) c->HideFullTerms();
    });
}

void TermsAndConditionController::ShowFullTerms() {
  WireFullTerms();
  if (platform::GameObject* panel = fullTermsPanel.Get()) panel->SetActive(true);
}

void TermsAndConditionController::HideFullTerms() {
  if (platform::GameObject* panel = fullTermsPanel.Get()) panel->SetActive(false);
}

bool TermsAndConditionController::IsShowingFullTerms() const {
  const platform::GameObject* panel = fullTermsPanel.Get();
  return panel && panel->activeSelf();
}

}  // namespace plimsy
