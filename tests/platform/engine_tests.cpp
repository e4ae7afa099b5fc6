#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera.h"
#include "platform/tasks.h"

namespace plimsy::platform {
namespace {

std::vector<std::string>* g_trace = nullptr;

void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// Records every notification it receives, prefixed with its object's name.
class Recorder : public Component {
 public:
  PLIMSY_COMPONENT(Recorder)
  int value = 0;

 protected:
  void Awake() override { Trace(gameObject().name() + ".Awake"); }
  void OnEnable() override { Trace(gameObject().name() + ".OnEnable"); }
  void Start() override { Trace(gameObject().name() + ".Start"); }
  void Update() override { Trace(gameObject().name() + ".Update"); }
  void LateUpdate() override { Trace(gameObject().name() + ".LateUpdate"); }
  void OnDisable() override { Trace(gameObject().name() + ".OnDisable"); }
  void OnDestroy() override { Trace(gameObject().name() + ".OnDestroy"); }
};

// An interface a component may implement beside being one (as the UI's layout drivers and
// pointer handlers are), laid out before the Component part so its offset is not zero.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual int Say() const { return 1; }
  int volume = 7;
};
class LoudRecorder : public Speaker, public Recorder {
 public:
  PLIMSY_COMPONENT(LoudRecorder)
  int Say() const override { return 2; }
};
class Quiet : public Component {
 public:
  PLIMSY_COMPONENT(Quiet)
};

// ComponentCast answers what dynamic_cast answers, the first time and every time after (it
// remembers the answer per dynamic type), for concrete types, bases and side interfaces.
TEST(ComponentCastTest, AnswersAsDynamicCastEveryTime) {
  LoudRecorder loud;
  Recorder plain;
  Quiet quiet;
  Component* all[] = {&loud, &plain, &quiet, &loud, &plain, &quiet};
  for (Component* c : all) {
    EXPECT_EQ(ComponentCast<Speaker>(c), dynamic_cast<Speaker*>(c));
    EXPECT_EQ(ComponentCast<Recorder>(c), dynamic_cast<Recorder*>(c));
    EXPECT_EQ(ComponentCast<LoudRecorder>(c), dynamic_cast<LoudRecorder*>(c));
    EXPECT_EQ(ComponentCast<Quiet>(c), dynamic_cast<Quiet*>(c));
    const Component* constant = c;
    EXPECT_EQ(ComponentCast<Speaker>(constant), dynamic_cast<const Speaker*>(constant));
  }
  ASSERT_NE(ComponentCast<Speaker>(static_cast<Component*>(&loud)), nullptr);
  EXPECT_NE(static_cast<void*>(ComponentCast<Speaker>(static_cast<Component*>(&loud))),
            static_cast<void*>(static_cast<Component*>(&loud)))
      << "the interface lies at another address than the component";
  EXPECT_EQ(ComponentCast<Speaker>(static_cast<Component*>(&loud))->Say(), 2);
  EXPECT_EQ(ComponentCast<Speaker>(static_cast<Component*>(nullptr)), nullptr);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace; }
  void TearDown() override { g_trace = nullptr; }
  HeadlessEngine engine;
  std::vector<std::string> trace;
};

TEST_F(EngineTest, AFrameRunsItsStepsInOrder) {
  GameObject* obj = GameObject::Create("a");
  obj->AddComponent<Recorder>();
  engine.AddRenderPass(kWorldPass, [](const RenderContext&) { Trace("render"); });
  engine.AddLateUpdateHook([] { Trace("late hook"); });
  auto body = []() -> Task<void> {
    co_await NextFrame();
    Trace("next frame");
    co_await EndOfFrame();
    Trace("end of frame");
  };
  Task<void> t = body();
  t.Start();
  trace.clear();
  engine.Step(1.0 / 60);
  EXPECT_EQ(trace, (std::vector<std::string>{"a.Start", "a.Update", "next frame", "a.LateUpdate",
                                             "late hook", "render", "end of frame"}));
  EXPECT_EQ(engine.FrameCount(), 1);
  EXPECT_FLOAT_EQ(engine.DeltaTime(), 1.0f / 60);
}

TEST_F(EngineTest, ActivationNotifiesTheHierarchyParentsFirst) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root);
  GameObject* off = GameObject::Create("off", root);
  off->SetActive(false);
  root->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  off->AddComponent<Recorder>();  // inactive: not woken
  EXPECT_EQ(trace, (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake",
                                             "child.OnEnable"}));
  trace.clear();
  root->SetActive(false);
  EXPECT_EQ(trace, (std::vector<std::string>{"root.OnDisable", "child.OnDisable"}));
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  trace.clear();
  root->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"root.OnEnable", "child.OnEnable"}));
  trace.clear();
  off->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
}

TEST_F(EngineTest, InactiveObjectsAreNotUpdated) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root);
  child->AddComponent<Recorder>();
  root->SetActive(false);
  trace.clear();
  engine.Step(1.0 / 60);
  EXPECT_TRUE(trace.empty());
}

TEST_F(EngineTest, ATemplateCopyIsDeepAndIndependent) {
  GameObject* holder = GameObject::Create("holder");
  GameObject* tmpl = GameObject::Create("brush");
  tmpl->SetActive(false);
  tmpl->SetLayer(3);
  tmpl->SetLocalPosition({1, 2, 3});
  tmpl->AddComponent<Recorder>()->value = 5;
  GameObject* part = GameObject::Create("part", tmpl);
  part->AddComponent<Recorder>()->value = 9;

  GameObject* copy = GameObject::Instantiate(*tmpl, holder);
  EXPECT_EQ(copy->parent(), holder);
  EXPECT_EQ(copy->name(), "brush");
  EXPECT_EQ(copy->layer(), 3);
  EXPECT_EQ(copy->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_FALSE(copy->activeSelf());  // copied from an inactive template
  ASSERT_EQ(copy->ChildCount(), 1u);
  Recorder* copiedPart = copy->Child(0)->GetComponent<Recorder>();
  ASSERT_NE(copiedPart, nullptr);
  EXPECT_NE(copiedPart, part->GetComponent<Recorder>());
  EXPECT_EQ(copiedPart->value, 9);
  EXPECT_EQ(&copiedPart->gameObject(), copy->Child(0));

  copiedPart->value = 1;
  copy->GetComponent<Recorder>()->value = 2;
  copy->SetLocalPosition({0, 0, 0});
  EXPECT_EQ(part->GetComponent<Recorder>()->value, 9);
  EXPECT_EQ(tmpl->GetComponent<Recorder>()->value, 5);
  EXPECT_EQ(tmpl->localPosition(), (Vector3{1, 2, 3}));

  trace.clear();
  copy->SetActive(true);  // the copy wakes; the template stays asleep
  EXPECT_EQ(trace, (std::vector<std::string>{"brush.Awake", "brush.OnEnable", "part.Awake",
                                             "part.OnEnable"}));
}

// Destroys its own object, and another one, from inside Update.
class SelfDestroyer : public Component {
 public:
  PLIMSY_COMPONENT(SelfDestroyer)
  GameObject* other = nullptr;

 protected:
  void Update() override {
    GameObject::Destroy(&gameObject());
    GameObject::Destroy(other);
    GameObject::Destroy(&gameObject());  // twice is harmless
  }
};

TEST_F(EngineTest, DestroyingDuringUpdateIsSafeAndTakesEffectAtTheEndOfTheFrame) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* bChild = GameObject::Create("bChild", b);
  bChild->AddComponent<Recorder>();
  b->AddComponent<Recorder>();
  a->AddComponent<SelfDestroyer>()->other = b;
  Ref<GameObject> refA(a), refB(b), refChild(bChild);
  trace.clear();
  engine.Step(1.0 / 60);
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refChild);
  EXPECT_EQ(engine.scene().RootCount(), 0u);
  // Once marked, b is no longer updated; it is told at removal, children inside their parent.
  EXPECT_EQ(trace, (std::vector<std::string>{"b.OnDisable", "bChild.OnDisable", "bChild.OnDestroy",
                                             "b.OnDestroy"}));
}

TEST_F(EngineTest, FindByTypeSeesInactiveObjectsOnlyWhenAsked) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a);
  a->AddComponent<Recorder>();
  b->AddComponent<Recorder>();
  b->SetActive(false);
  EXPECT_EQ(engine.scene().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(engine.scene().FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(engine.scene().Find("b"), b);
}

TEST_F(EngineTest, SetParentKeepsTheWorldPositionAndSiblingOrder) {
  GameObject* p = GameObject::Create("p");
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalScale({2, 2, 1});
  GameObject* first = GameObject::Create("first", p);
  GameObject* c = GameObject::Create("c");
  c->SetPosition({12, 4, -0.3f});
  c->SetParent(p, true);
  EXPECT_EQ(p->Child(1), c);
  EXPECT_EQ(c->SiblingIndex(), 1u);
  Vector3 w = c->position();
  EXPECT_NEAR(w.x, 12, 1e-5);
  EXPECT_NEAR(w.y, 4, 1e-5);
  EXPECT_NEAR(w.z, -0.3f, 1e-6);
  EXPECT_NEAR(c->localPosition().x, 1, 1e-5);
  c->SetSiblingIndex(0);
  EXPECT_EQ(p->Child(0), c);
  EXPECT_EQ(p->Child(1), first);
}

// A backend on a clock of its own: waiting and sleeping move the clock, a frame's work takes
// `work` seconds, and input can be made to arrive during a wait.
class ClockedBackend : public EngineBackend {
 public:
  void PumpEvents(Engine& engine) override {
    log.push_back("pump " + std::to_string(now));
    if (engine.FrameCount() + 1 >= frames) engine.Quit();
  }
  void Render(Engine&) override { now += work; }
  int Width() const override { return 64; }
  int Height() const override { return 64; }
  double NowSeconds() const override { return now; }
  void SleepSeconds(double s) override { now += std::max(s, 0.0); }
  void WaitForFrame(double deadline, double earliest) override {
    waits.push_back({now, deadline, earliest});
    // Input arrives `inputAfter` seconds into the wait and starts the frame once allowed.
    if (inputAfter >= 0) {
      double start = std::max(now + inputAfter, earliest);
      if (start < deadline) {
        now = std::max(now, start);
        return;
      }
    }
    now = std::max(now, deadline);
  }
  struct Wait {
    double at, deadline, earliest;
  };
  std::vector<Wait> waits;
  std::vector<std::string> log;
  double now = 100, work = 0.004, inputAfter = -1;
  int64_t frames = 6;
};

TEST(EngineRun, EachFrameWaitsBeforeItPumpsAndStartsOneFrameAfterTheLast) {
  auto backend = std::make_unique<ClockedBackend>();
  ClockedBackend& b = *backend;
  Engine engine(std::move(backend));
  std::vector<double> work;
  engine.SetFrameWorkObserver([&](double w) { work.push_back(w); });
  engine.Run();
  ASSERT_EQ(b.log.size(), 6u);
  ASSERT_EQ(b.waits.size(), 6u);
  for (size_t i = 1; i < b.log.size(); ++i) {
    // The frame began right after its wait, 1/60 s after the one before.
    EXPECT_NEAR(b.waits[i].deadline - b.waits[i - 1].deadline, 1.0 / 60, 1e-9);
    EXPECT_EQ(b.log[i], "pump " + std::to_string(b.waits[i].deadline));
    // A finger may start it early, but not before half a frame has passed.
    EXPECT_NEAR(b.waits[i].earliest - (b.waits[i].deadline - 1.0 / 60), 0.5 / 60, 1e-9);
  }
  ASSERT_EQ(work.size(), 6u);
  EXPECT_NEAR(work.back(), 0.004, 1e-9) << "the work of a frame, the wait not counted";
  EXPECT_NEAR(engine.LastFrameWorkSeconds(), 0.004, 1e-9);
}

TEST(EngineRun, InputThatStartsAFrameEarlyMovesTheNextOneWithIt) {
  auto backend = std::make_unique<ClockedBackend>();
  ClockedBackend& b = *backend;
  b.inputAfter = 0;  // a finger is always moving
  Engine engine(std::move(backend));
  engine.Run();
  ASSERT_EQ(b.waits.size(), 6u);
  for (size_t i = 2; i < b.waits.size(); ++i)
    EXPECT_NEAR(b.waits[i].at - b.waits[i - 1].at, 0.5 / 60, 1e-9)
        << "frames at most twice as often while input flows";
}

TEST(EngineRun, AFrameThatTookLongerThanAFrameIsFollowedAtOnce) {
  auto backend = std::make_unique<ClockedBackend>();
  ClockedBackend& b = *backend;
  b.work = 0.05;
  Engine engine(std::move(backend));
  engine.Run();
  for (size_t i = 1; i < b.waits.size(); ++i)
    EXPECT_LE(b.waits[i].deadline, b.waits[i].at + 1e-9) << "no wait after a late frame";
}

TEST(Engine, AnEngineOnAnotherThreadHasItsOwnSceneClockAndWaits) {
  HeadlessEngine main(64, 64);
  int mainResumed = 0;
  auto waitOnMain = [&]() -> Task<void> {
    co_await WaitSeconds(0.5);
    ++mainResumed;
  };
  auto mainTask = waitOnMain();
  mainTask.Start();

  std::promise<void> workerReady, mainDone;
  bool workerSawItsOwn = false;
  int workerResumed = 0;
  std::thread worker([&] {
    HeadlessEngine engine(32, 32, /*withRenderer=*/true);
    GameObject::Create("Worker object");
    auto wait = [&]() -> Task<void> {
      co_await NextFrame();
      ++workerResumed;
    };
    auto t = wait();
    t.Start();
    workerReady.set_value();
    mainDone.get_future().wait();  // the main thread works while this engine is alive
    for (int i = 0; i < 3; ++i) engine.Step(1.0 / 60);
    workerSawItsOwn = &Engine::Current() == &engine && engine.scene().RootCount() == 1;
  });
  workerReady.get_future().wait();
  bool mainSawItsOwn = &Engine::Current() == &main;
  GameObject::Create("Main object");
  main.StepFrames(2, 0.1);  // resumes nothing of the worker's, and waits 0.2 s of its own
  mainDone.set_value();
  worker.join();

  EXPECT_TRUE(mainSawItsOwn);
  EXPECT_TRUE(workerSawItsOwn);
  EXPECT_EQ(workerResumed, 1);
  EXPECT_EQ(mainResumed, 0);
  ASSERT_EQ(main.scene().RootCount(), 1u);
  EXPECT_EQ(main.scene().Root(0)->name(), "Main object");
  main.StepFrames(5, 0.1);
  EXPECT_EQ(mainResumed, 1);
}

TEST(Camera, ScreenToWorldMapsTheCentreToTheOriginAndTheTopEdgeToFive) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1280, 800}, {800, 1280}, {640, 480}}) {
    HeadlessEngine engine(w, h);
    Camera& cam = engine.mainCamera();
    Vector3 centre = cam.ScreenToWorldPoint({w / 2.0f, h / 2.0f, 10});
    EXPECT_NEAR(centre.x, 0, 1e-5) << w << "x" << h;
    EXPECT_NEAR(centre.y, 0, 1e-5);
    EXPECT_NEAR(centre.z, 0, 1e-5);
    Vector3 top = cam.ScreenToWorldPoint({0, static_cast<float>(h), 0});
    EXPECT_NEAR(top.y, 5, 1e-5);
    EXPECT_NEAR(top.x, -5.0f * w / h, 1e-4);
    Vector3 back = cam.WorldToScreenPoint(cam.ScreenToWorldPoint({123, 45, 0}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 45, 1e-3);
  }
}

}  // namespace
}  // namespace plimsy::platform
