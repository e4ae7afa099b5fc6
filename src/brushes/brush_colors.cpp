#include "brushes/brush_colors.h"

#include "util/utilities.h"

namespace plimsy {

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
