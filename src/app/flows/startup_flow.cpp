/*
 * Runs the start-up sequence as one coroutine that suspends only twice, for the terms gate and for
 * the start of the online services; the steps after that run straight through without yielding.
 * The remote configuration goes its own way as a detached task, so its result never affects what
 * RunAsync returns. The coroutines share the parts in p_, and most of those are optional: an
 * absent one skips its step.
 */
#include "app/flows/startup_flow.h"

#include <exception>
#include <string>
#include <utility>

#include "app/flows/flow_support.h"
#include "platform/input.h"
#include "platform/log.h"
#include "services/connectivity.h"
#include "services/online_services.h"

namespace plimsy {

using platform::Task;

Task<bool> StartupFlow::RunAsync() {
  platform::Ref<StartupFlow> self(this);
  platform::Engine& engine = platform::Engine::Current();
  // 1. Nothing can be drawn, and the board does not update, behind the start-up screens.
  if (p_.board) p_.board->gameObject().SetActive(false);
  // 2. The terms gate.
  auto agreed = WaitForAgreementAsync();
  co_await agreed;
  // The flow may have been destroyed while this coroutine was suspended, so self is tested before
  // p_ is touched again.
  if (!self) co_return false;
  // 3.
  if (p_.playMusicIfAllowed) p_.playMusicIfAllowed();
  // 4.
  auto services = InitializeOnlineServicesAsync();
  co_await services;
  if (!self) co_return false;
  // 5. and 6. run beside the rest: the main menu never waits for the network.
  platform::FireAndForget(FetchRemoteConfigAsync(), "the remote configuration");
  // 7.
  SetShown(p_.playUI, false);
  SetShown(p_.mainMenuUI, false);
  // 8.
  engine.SetVSync(false);
  engine.SetTargetFrameRate(60);
  // 9. Every move the device reports reaches the board.
  engine.input().SetMergeRedundantMoves(false);
  // 10.
  if (p_.gallery) p_.gallery->Hide();
  // 11.
  if (p_.board) p_.board->gameObject().SetActive(true);
  // 12.
  SetShown(p_.splash, false);
  if (p_.showMainMenu) p_.showMainMenu();
  // 13.
  if (p_.wireHandlers) p_.wireHandlers();
  // 14. Its readiness event finds its handler attached.
  if (p_.rateUs) p_.rateUs->Initialize();
  co_return true;
}

Task<void> StartupFlow::FetchRemoteConfigAsync() {
  platform::Ref<StartupFlow> self(this);
  auto probe = Utilities::IsConnectedToInternetAsync();
  const bool connected = co_await probe;
  if (!connected || !self) co_return;
  auto remote = InitializeRemoteConfig();
  const bool usable = co_await remote;
  // Skins are fetched only after usable values: offline, a failed sign-in or a missing controller
  // all end here without a download.
  if (usable && self && p_.remoteConfig) {
    auto skins = p_.remoteConfig->DownloadSkinsAndApply();
    co_await skins;
  }
}

Task<void> StartupFlow::WaitForAgreementAsync() {
  TermsAndConditionController* terms = p_.terms.Get();
  // With no terms controller, or an agreement accepted earlier, this finishes without showing the
  // panel.
  if (!terms || terms->HasAcceptedAgreement()) co_return;
  terms->ShowTermsAndConditionsPanel();
  platform::Ref<TermsAndConditionController> ref(terms);
  // The predicate holds a Ref, not the raw pointer, so a controller destroyed during the wait ends
  // it instead of being dereferenced.
  auto accepted = platform::WaitUntil([ref] { return !ref || ref->HasAcceptedAgreement(); });
  co_await accepted;
}

Task<void> StartupFlow::InitializeOnlineServicesAsync() {
  try {
    InitializationOptions options;
    options.SetEnvironmentName(p_.environment);
    auto init = OnlineServices::InitializeAsync(std::move(options));
    co_await init;
  } catch (const std::exception& e) {
    // The exception stops here, so RunAsync carries on to the menu without these services.
    platform::LogError(std::string("the online services could not start: ") + e.what());
  }
}

Task<bool> StartupFlow::InitializeRemoteConfig() {
  AuthenticationService& auth = AuthenticationService::Instance();
  if (auth.IsSignedIn()) co_return false;
  try {
    auto signIn = auth.SignInAnonymouslyAsync();
    co_await signIn;
  } catch (const std::exception& e) {
    platform::LogInfo(std::string("no remote configuration: ") + e.what());
    // A failed sign-in counts as "no usable values", not as an error for the caller.
    co_return false;
  }
  if (!p_.remoteConfig) co_return false;
  auto fetch = p_.remoteConfig->FetchValues(p_.targetStore);
  co_return co_await fetch;
}

}  // namespace plimsy
