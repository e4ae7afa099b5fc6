#include "brushes/dots_based.h"

#include <bit>

#include "util/random.h"
#include "util/math.h"

namespace plimsy {

int32_t FloatHash(float f) {
  return f == 0 ? 0 : std::bit_cast<int32_t>(f);
}

int32_t PositionHash(Vector3 p) {
  int32_t hx = FloatHash(p.x), hy = FloatHash(p.y), hz = FloatHash(p.z);
  // The left shift through unsigned so that it wraps like the 32-bit arithmetic it stands for;
  // the right shift of a signed value is arithmetic in C++20.
  int32_t hyShifted = static_cast<int32_t>(static_cast<uint32_t>(hy) << 2);
  return hx ^ hyShifted ^ (hz >> 2);
}

// ---- DotsDrawerAsset ----

const std::vector<ColorDescriptorRef>& DotsDrawerAsset::GetAllColors() const {
  static const std::vector<ColorDescriptorRef> none;
  return colorsDescriptorsAsset ? colorsDescriptorsAsset->colorsDescriptors : none;
}

int DotsDrawerAsset::GetRandomRectangleIndex(int32_t seed) const {
  return Utilities::GetRandom(seed, DotRectangleIndex, DotEndRectangleIndex);
}

int DotsDrawerAsset::GetCircularRectangleIndex(int index) const {
  int divisor = DotEndRectangleIndex + 1;
  return divisor == 0 ? index : index % divisor;
}

int DotsDrawerAsset::GetRectangleIndexForColor(Color color) const {
  ColorDescriptorRef d =
      colorsDescriptorsAsset ? colorsDescriptorsAsset->GetDescriptor(color) : nullptr;
  return d ? d->rectangleIndex : -1;
}

float DotsDrawerAsset::GetRandomDotSize(int32_t seed) const {
  return Utilities::GetRandom(seed, defaultDotSize, maxDotSize);
}

Color DotsDrawerAsset::GetRandomColor(int32_t seed) const {
  return colorsDescriptorsAsset->GetSeededRandomColor(seed);
}

bool DotsDrawerAsset::IsColorHasDotIndex(Color color) const {
  ColorDescriptorRef d =
      colorsDescriptorsAsset ? colorsDescriptorsAsset->GetDescriptor(color) : nullptr;
  return d && d->hasDotRepresentation;
}

std::shared_ptr<platform::DotAtlas> DotsDrawerAsset::AtlasFor(Color color) const {
  if (!dotsAtlas || !dotsAtlas->texture || !colorsDescriptorsAsset) return dotsAtlas;
  for (const auto& d : colorsDescriptorsAsset->colorsDescriptors)
    if (d->Equals(color)) return dotsAtlas;
  std::array<float, 3> key{color.r, color.g, color.b};
  if (auto it = madeAtlases_.find(key); it != madeAtlases_.end()) return it->second;
  ColorDescriptorRef nearest = colorsDescriptorsAsset->NearestDescriptor(color);
  if (!nearest) return dotsAtlas;
  auto made = std::make_shared<platform::DotAtlas>(*dotsAtlas);
  made->texture =
      platform::Texture::Create(RecolourImage(dotsAtlas->texture->image(), nearest->color, color),
                                dotsAtlas->texture->name() + " recoloured");
  made->texture->filter = dotsAtlas->texture->filter;
  if (madeAtlases_.size() >= ColorsDescriptorsAsset::kMadeEntries) madeAtlases_.clear();
  madeAtlases_[key] = made;
  return made;
}

// ---- DotsBased ----

void DotsBased::SetBrushColorsAsset() {
  dotsDrawerAsset = std::dynamic_pointer_cast<DotsDrawerAsset>(brushColorsAsset);
}

void DotsBased::InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) {
  DrawableBased::InitializeNewStroke(cmd);
  descriptorStroke_ = nullptr;  // a new stroke, possibly where a freed one was
  const DotsDrawerAsset* a = dotsDrawerAsset.get();
  if (a && a->useMultiDots && a->DotsImagesChangeOnEachStroke)
    initializedRectangleIndex = a->GetRandomRectangleIndex(cmd->Id());
  // A colour shown by an image of its own, in a colour the palette lacks, needs the images
  // repainted in it.
  if (a && a->useColors && a->ChangeColorAtStrokeLevel && CurrentDrawable()) {
    ColorDescriptorRef d = StrokeDescriptorFor(*cmd);
    if (d && d->hasDotRepresentation) CurrentDrawable()->SetAtlas(a->AtlasFor(d->color));
  }
}

std::shared_ptr<platform::DotSet> DotsBased::CreateNewDrawable(int layer) {
  auto dots = platform::DotSet::Create();
  if (dotsDrawerAsset) {
    dots->SetAtlas(dotsDrawerAsset->dotsAtlas);
    dots->SetTransparent(dotsDrawerAsset->transparent);
  }
  dots->SetRenderOrder(layer);
  dots->SetWidthMultiplier(1);
  dots->SetWidthMode(platform::LineWidthMode::WorldXY);
  return dots;
}

std::shared_ptr<DrawableStroke<platform::DotSet>> DotsBased::CreateNewStroke(
    const std::shared_ptr<StrokeCommand>& cmd) {
  return std::make_shared<DrawableStroke<platform::DotSet>>(cmd, CurrentDrawable());
}

void DotsBased::DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) {
  // Without dot settings there is nothing to size a dot by: the stroke stays empty, like every
  // later point of it (the catalog refuses such a brush, so this is a fallback only).
  if (!dotsDrawerAsset) return;
  float size = dotsDrawerAsset->defaultDotSize;
  Vector3 p = cmd->DrawnPoint();
  int rectangle = GetDotRectangleIndex(p);
  DrawDot(p, size, rectangle, GetDotColor());
  lastDotSize = size;
}

void DotsBased::DrawPoint(ProccessPointCommand& cmd) {
  float size = GetDotSize(cmd, lastDotSize);
  if (size <= 0) return;
  Vector3 p = cmd.DrawnPoint();
  int rectangle = GetDotRectangleIndex(p);
  DrawDot(p, size, rectangle, GetDotColor());
  lastDotSize = size;
}

float DotsBased::GetDotSize(const ProccessPointCommand& cmd, float previousDotSize) {
  const DotsDrawerAsset* a = dotsDrawerAsset.get();
  if (!a) return 0;
  if (!a->multiSize) return a->defaultDotSize;
  if (!a->sizeChangeWithSpeed) return a->GetRandomDotSize(FloatHash(previousDotSize));
  // Fast moves spread the drawn points apart and so give larger dots; subtracting the previous
  // size damps the change from one dot to the next.
  float d = 2 * Vector3::Distance(cmd.PreviousDrawnPoint(), cmd.DrawnPoint()) - previousDotSize;
  if (d < a->defaultDotSize) return a->defaultDotSize;
  return d < a->maxDotSize ? d : a->maxDotSize;
}

ColorDescriptorRef DotsBased::CurrentStrokeDescriptor() {
  const StrokeCommand* stroke = CurrentStrokeCommand().get();
  if (!stroke) return nullptr;
  if (stroke != descriptorStroke_ || !(stroke->StrokeColor() == descriptorColor_)) {
    descriptorStroke_ = stroke;
    descriptorColor_ = stroke->StrokeColor();
    strokeDescriptor_ = StrokeDescriptorFor(*stroke);
  }
  return strokeDescriptor_;
}

int DotsBased::GetDotRectangleIndex(Vector3 currentPosition) {
  const DotsDrawerAsset& a = *dotsDrawerAsset;
  if (a.useColors && a.ChangeColorAtStrokeLevel && CurrentStrokeCommand()) {
    ColorDescriptorRef d = CurrentStrokeDescriptor();
    if (d && d->hasDotRepresentation) return d->rectangleIndex;
  }
  if (!a.useMultiDots) return a.DotRectangleIndex;
  if (a.DotsImagesChangeOnEachStroke) return initializedRectangleIndex;
  if (a.RandomizeRectangleIndexes) return a.GetRandomRectangleIndex(PositionHash(currentPosition));
  const auto& dots = CurrentDrawable();
  return a.GetCircularRectangleIndex(dots ? dots->DotCount() : 0);
}

Color DotsBased::GetDotColor() {
  const DotsDrawerAsset& a = *dotsDrawerAsset;
  if (a.useColors && CurrentStrokeCommand()) {
    const StrokeCommand& stroke = *CurrentStrokeCommand();
    // An image that represents the colour itself is drawn untinted.
    if (a.ChangeColorAtStrokeLevel) {
      ColorDescriptorRef d = CurrentStrokeDescriptor();
      if (!d || !d->hasDotRepresentation) return StrokeColorFor(stroke);
    } else {
      Color c = a.GetRandomColor(stroke.Id());
      if (!a.IsColorHasDotIndex(c)) return c;
    }
  }
  return Color::White();
}

void DotsBased::DrawDot(Vector3 pos, float size, int rectangleIndex, Color color) {
  const auto& stroke = CurrentStroke();
  if (!stroke || !stroke->Element()) return;
  platform::DotSet& dots = *stroke->Element();
  int index = dots.DotCount();
  dots.SetDotCount(index + 1);
  dots.SetDot(index, platform::Dot{pos, size, rectangleIndex, color});
}

}  // namespace plimsy
