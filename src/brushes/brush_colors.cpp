#include "brushes/brush_colors.h"

#include <algorithm>
#include <cmath>

#include "util/random.h"
#include "util/math.h"

namespace plimsy {

platform::Image RecolourImage(const platform::Image& picture, Color from, Color to) {
  platform::Image out = picture;
  const float f[3] = {from.r, from.g, from.b}, t[3] = {to.r, to.g, to.b};
  // The channels that tell the shade best: the brightest of `from` for a darker pixel (its
  // share of the way to black), the darkest for a lighter one (its share of the way to white).
  int brightest = 0, darkest = 0;
  for (int c = 1; c < 3; ++c) {
    if (f[c] > f[brightest]) brightest = c;
    if (f[c] < f[darkest]) darkest = c;
  }
  const float fromSum = f[0] + f[1] + f[2];
  for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
    float p[3];
    for (int c = 0; c < 3; ++c) p[c] = out.rgba[i + static_cast<size_t>(c)] / 255.0f;
    float sum = p[0] + p[1] + p[2];
    float q[3];
    if (sum <= fromSum) {
      float keep = f[brightest] > 1e-4f ? std::clamp(p[brightest] / f[brightest], 0.0f, 1.0f) : 1;
      for (int c = 0; c < 3; ++c) q[c] = t[c] * keep;
    } else {
      float gap = 1 - f[darkest];
      float towardsWhite =
          gap > 1e-4f ? std::clamp((p[darkest] - f[darkest]) / gap, 0.0f, 1.0f) : 0;
      for (int c = 0; c < 3; ++c) q[c] = t[c] + (1 - t[c]) * towardsWhite;
    }
    for (int c = 0; c < 3; ++c)
      out.rgba[i + static_cast<size_t>(c)] =
          static_cast<uint8_t>(std::lround(std::clamp(q[c], 0.0f, 1.0f) * 255));
  }
  return out;
}

Color ColorsDescriptorsAsset::GetCircularColor(int index) const {
  int n = static_cast<int>(colorsDescriptors.size());
  int i = index % n;
  if (i < 0) i += n;
  return colorsDescriptors[static_cast<size_t>(i)]->GetColor();
}

Color ColorsDescriptorsAsset::GetRandomColor() const {
  return Utilities::GetRandom(colorsDescriptors)->GetColor();
}

Color ColorsDescriptorsAsset::GetSeededRandomColor(int seed) const {
  return Utilities::GetRandom(seed, colorsDescriptors)->color;
}

ColorDescriptorRef ColorsDescriptorsAsset::GetDescriptor(Color color) const {
  for (const auto& d : colorsDescriptors) {
    float dr = d->color.r - color.r, dg = d->color.g - color.g, db = d->color.b - color.b,
          da = d->color.a - color.a;
    if (dr * dr + dg * dg + db * db + da * da < 1e-10f) return d;
  }
  return nullptr;
}

ColorDescriptorRef ColorsDescriptorsAsset::NearestDescriptor(Color color) const {
  ColorDescriptorRef best;
  float bestDistance = 0;
  for (const auto& d : colorsDescriptors) {
    float dr = d->color.r - color.r, dg = d->color.g - color.g, db = d->color.b - color.b;
    float distance = dr * dr + dg * dg + db * db;
    if (!best || distance < bestDistance) best = d, bestDistance = distance;
  }
  return best;
}

ColorDescriptorRef ColorsDescriptorsAsset::DescriptorToDraw(Color color) const {
  for (const auto& d : colorsDescriptors)
    if (d->Equals(color)) return d;
  std::array<float, 3> key{color.r, color.g, color.b};
  if (auto it = made_.find(key); it != made_.end()) return it->second;
  ColorDescriptorRef nearest = NearestDescriptor(color);
  if (!nearest) return nullptr;
  auto made = std::make_shared<ColorDescriptor>(*nearest);
  made->color = {color.r, color.g, color.b, nearest->color.a};
  if (nearest->texture)
    made->texture =
        platform::Texture::Create(RecolourImage(nearest->texture->image(), nearest->color, color),
                                  nearest->texture->name() + " recoloured");
  if (made->texture) made->texture->filter = nearest->texture->filter;
  if (made_.size() >= kMadeEntries) made_.clear();
  made_[key] = made;
  return made;
}

void BrushColorBase::SetPrefferedColor(Color targetColor) {
  for (const auto& d : GetAllColors()) {
    if (d->Equals(targetColor)) {
      PrefferedStrokeColor = d;
      return;
    }
  }
}

const std::vector<ColorDescriptorRef>& ColorsAsset::GetAllColors() const {
  static const std::vector<ColorDescriptorRef> none;
  return colorsDescriptorsAsset ? colorsDescriptorsAsset->colorsDescriptors : none;
}

Color DistantsColors::GetColor(bool isFirstPoint, Vector3 position) {
  if (isFirstPoint) {
    lastPositionwhereColorWasChanged = position;
    lastColor = colorsDescriptorsAsset->colorsDescriptors.front()->GetColor();
    return lastColor;
  }
  if (Vector3::Distance(lastPositionwhereColorWasChanged, position) <= minDistanceToChangeColor)
    return lastColor;
  lastColor = colorsDescriptorsAsset->GetCircularColor(lastUsedIndex);
  lastPositionwhereColorWasChanged = position;
  ++lastUsedIndex;
  return lastColor;
}

}  // namespace plimsy
