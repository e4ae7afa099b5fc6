// The UI's draw list without a renderer: what it keeps of each call and how it describes a frame
// (the same calls the same description, any drawn difference a different one).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/texture.h"
#include "ui/ui_draw_list.h"

namespace plimsy::platform::ui {
namespace {

uint64_t Described(const UiDrawList& list) {
  FrameDescription d;
  list.Describe(d);
  return d.Value();
}

struct Scene {
  std::shared_ptr<Texture> icon = Texture::Create(Image(8, 4, Color::White()), "icon");
  std::shared_ptr<Texture> other = Texture::Create(Image(8, 4, Color::White()), "other");
  Rect clip{0, 0, 100, 50};
  RoundedRectCover cover{{10, 10, 40, 20}, 6};

  // A frame as the UI records one; `change` alters one thing before it is recorded.
  void Record(UiDrawList& list, const std::function<void(Scene&)>& change = {}) {
    Scene s = *this;
    if (change) change(s);
    list.SetClip(&s.clip);
    list.DrawRect(nullptr, {0, 0, 100, 50}, {}, {0.1f, 0.2f, 0.3f, 1});
    list.DrawRoundedRect({10, 8, 40, 20}, 6, 12, {0, 0, 0, 0.3f}, &s.cover);
    list.DrawRoundedRect({10, 10, 40, 20}, 6, 0, Color::White());
    list.DrawPicture(s.icon, {12, 12, 8, 4}, {0, 0, 1, 1}, Color::White());
    list.DrawTriangles(s.icon, {{0, 0}, {8, 0}, {8, 4}}, {{0, 1}, {1, 1}, {1, 0}}, Color::White());
    list.SetClip(nullptr);
  }
};

TEST(UiDrawList, KeepsTheCallsInOrderWithTheirPoints) {
  Scene scene;
  UiDrawList list;
  scene.Record(list);
  list.DrawTriangles(nullptr, {{1, 1}, {2, 1}, {2, 2}}, {{0, 0}, {1, 0}, {1, 1}}, Color::Black());
  list.DrawTriangles(scene.icon, {{1, 1}, {2, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 0}},
                     Color::Black());
  std::vector<UiDrawKind> kinds;
  for (const UiDrawCall& c : list.calls()) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<UiDrawKind>{
                       UiDrawKind::Clip, UiDrawKind::Rect, UiDrawKind::RoundedRect,
                       UiDrawKind::RoundedRect, UiDrawKind::Picture, UiDrawKind::Triangles,
                       UiDrawKind::NoClip, UiDrawKind::Triangles, UiDrawKind::Triangles}));
  const auto& calls = list.calls();
  EXPECT_TRUE(calls[2].hasCover);
  EXPECT_EQ(calls[2].cover.radius, 6);
  EXPECT_FALSE(calls[3].hasCover);
  const UiDrawCall& textured = calls[5];
  ASSERT_EQ(textured.count, 3u);
  ASSERT_EQ(textured.uvCount, 3u);
  EXPECT_EQ(list.Points(textured)[2].x, 8);
  EXPECT_EQ(list.Uvs(textured)[0].y, 1);
  // Without a texture no texture coordinates are kept; with fewer than points, those there are.
  EXPECT_EQ(calls[7].uvCount, 0u);
  EXPECT_EQ(list.Points(calls[7])[1].x, 2);
  EXPECT_EQ(calls[8].count, 4u);
  EXPECT_EQ(calls[8].uvCount, 2u);
  EXPECT_EQ(list.Points(calls[8])[3].x, 3);
  EXPECT_EQ(list.Uvs(calls[8])[1].x, 1);
}

TEST(UiDrawList, TheSameCallsDescribeTheSameAndAnyDrawnChangeDiffers) {
  Scene scene;
  UiDrawList first, second;
  scene.Record(first);
  scene.Record(second);
  const uint64_t same = Described(first);
  EXPECT_EQ(Described(second), same);
  // A list cleared and recorded again describes as a fresh one.
  second.DrawRect(nullptr, {1, 1, 1, 1}, {}, Color::Black());
  second.Clear();
  scene.Record(second);
  EXPECT_EQ(Described(second), same);

  struct Change {
    const char* name;
    std::function<void(UiDrawList&)> record;
  };
  const Change changes[] = {
      {"a clip", [&](UiDrawList& l) { scene.Record(l, [](Scene& s) { s.clip.w = 99; }); }},
      {"a cover", [&](UiDrawList& l) { scene.Record(l, [](Scene& s) { s.cover.radius = 5; }); }},
      {"a cover's place",
       [&](UiDrawList& l) { scene.Record(l, [](Scene& s) { s.cover.screen.x = 11; }); }},
      {"another texture",
       [&](UiDrawList& l) { scene.Record(l, [&](Scene& s) { s.icon = scene.other; }); }},
      {"new pixels in the texture",
       [&](UiDrawList& l) {
         scene.icon->Apply();
         scene.Record(l);
       }},
      {"its filter",
       [&](UiDrawList& l) {
         scene.icon->filter = TextureFilter::Nearest;
         scene.Record(l);
       }},
      {"one more call",
       [&](UiDrawList& l) {
         scene.Record(l);
         l.SetClip(nullptr);
       }},
      {"a colour",
       [&](UiDrawList& l) {
         l.DrawRect(nullptr, {0, 0, 100, 50}, {}, {0.1f, 0.2f, 0.3f, 0.99f});
       }},
      {"a rectangle",
       [&](UiDrawList& l) {
         l.DrawRect(nullptr, {0, 0, 100, 51}, {}, {});
       }},
      {"a picture's part",
       [&](UiDrawList& l) {
         l.DrawRect(scene.icon, {0, 0, 1, 1}, {0, 0, 0.5f, 1}, {});
       }},
      {"a fade",
       [&](UiDrawList& l) {
         l.DrawRoundedRect({10, 8, 40, 20}, 6, 11, {});
       }},
  };
  // Each change against the same list without it.
  const std::function<void(UiDrawList&)> bases[] = {
      [&](UiDrawList& l) { scene.Record(l); },
      [&](UiDrawList& l) {
        l.DrawRect(nullptr, {0, 0, 100, 50}, {}, {0.1f, 0.2f, 0.3f, 1});
      },
      [&](UiDrawList& l) {
        l.DrawRect(nullptr, {0, 0, 100, 50}, {}, {});
      },
      [&](UiDrawList& l) {
        l.DrawRect(scene.icon, {0, 0, 1, 1}, {0, 0, 1, 1}, {});
      },
      [&](UiDrawList& l) {
        l.DrawRoundedRect({10, 8, 40, 20}, 6, 12, {});
      },
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // The lists without the change, described before it (it may change a texture).
    std::vector<uint64_t> without;
    for (const auto& base : bases) {
      UiDrawList l;
      base(l);
      without.push_back(Described(l));
    }
    UiDrawList changed;
    c.record(changed);
    const uint64_t value = Described(changed);
    for (uint64_t w : without) EXPECT_NE(w, value);
  }
  // The same calls in another order draw differently (what is drawn last is on top).
  UiDrawList ab, ba;
  ab.DrawRect(nullptr, {0, 0, 10, 10}, {}, Color::Black());
  ab.DrawRect(nullptr, {5, 5, 10, 10}, {}, Color::White());
  ba.DrawRect(nullptr, {5, 5, 10, 10}, {}, Color::White());
  ba.DrawRect(nullptr, {0, 0, 10, 10}, {}, Color::Black());
  EXPECT_NE(Described(ab), Described(ba));
  // A triangle's point.
  UiDrawList t1, t2;
  t1.DrawTriangles(nullptr, {{0, 0}, {8, 0}, {8, 4}}, {}, Color::White());
  t2.DrawTriangles(nullptr, {{0, 0}, {8, 0}, {8, 4.5f}}, {}, Color::White());
  EXPECT_NE(Described(t1), Described(t2));
}

}  // namespace
}  // namespace plimsy::platform::ui
