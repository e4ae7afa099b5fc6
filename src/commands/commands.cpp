#include "commands/commands.h"

#include "util/ids.h"
#include "util/text.h"
#include "util/math.h"

namespace plimsy {

namespace {
template <class T>
std::string ToText(const T& v) {
  return Utilities::ToText(v);
}
}  // namespace

Command::Command() : id_(Utilities::GetNextInteger()) {}
Command::Command(int32_t id) : id_(id) {}
std::string Command::ToString() const {
  return "Command(Id: " + ToText(id_) + ")";
}

PageCommand::PageCommand(Color background) : backgroundColor_(background) {}
PageCommand::PageCommand(int32_t id, Color backgroundColor,
                         std::optional<std::string> backgroundImage)
    : Command(id),
      backgroundColor_(backgroundColor),
      backgroundImage_(std::move(backgroundImage)) {}

std::string PageCommand::ToString() const {
  return "PageCommand(Id: " + ToText(Id()) + ", BackgroundColor: " + ToText(backgroundColor_) +
         ", BackgroundImage: " + (backgroundImage_ ? *backgroundImage_ : std::string("null")) + ")";
}

StrokeCommand::StrokeCommand(std::string brushDrawer, Vector3 inputPoint, float startPressure)
    : brushDrawer_(std::move(brushDrawer)),
      inputPoint_(inputPoint),
      layer_(Id()),
      startPressure_(startPressure) {}

StrokeCommand::StrokeCommand(int32_t id, std::string brushDrawer, int32_t layer, Color strokeColor,
                             Vector3 inputPoint, float startPressure)
    : Command(id),
      brushDrawer_(std::move(brushDrawer)),
      strokeColor_(strokeColor),
      inputPoint_(inputPoint),
      layer_(layer),
      startPressure_(startPressure) {}

void StrokeCommand::SetDrawnPoint(Vector3 value) {
  drawnPoint_ = Utilities::MakeOnLayer(value, layer_);
}

std::string StrokeCommand::ToString() const {
  return "StrokeCommand(Id: " + ToText(Id()) + ", BrushDrawer: " + brushDrawer_ +
         ", Layer: " + ToText(layer_) + ", StrokeColor: " + ToText(strokeColor_) +
         ", InputPoint: " + ToText(inputPoint_) + ", IsUndone: " + ToText(isUndone_) + ")";
}

ProccessPointCommand::ProccessPointCommand(std::shared_ptr<StrokeCommand> stroke,
                                           Vector3 inputPoint, float speed, float pressure)
    : Command(stroke->Id()), stroke_(std::move(stroke)), speed_(speed), pressure_(pressure) {
  inputPoint_ = Utilities::MakeOnLayer(inputPoint, stroke_->Layer());
}

ProccessPointCommand::ProccessPointCommand(int32_t id, std::shared_ptr<StrokeCommand> stroke,
                                           Vector3 inputPoint, float speed, float pressure)
    : Command(id),
      stroke_(std::move(stroke)),
      inputPoint_(inputPoint),
      speed_(speed),
      pressure_(pressure) {}

float ProccessPointCommand::StrokeDepth() const {
  return stroke_ ? static_cast<float>(stroke_->Layer()) / -10.0f : 0.0f;
}

void ProccessPointCommand::SetDrawnPoint(Vector3 value) {
  drawnPoint_ = {value.x, value.y, StrokeDepth()};
}
void ProccessPointCommand::SetPreviousDrawnPoint(Vector3 value) {
  previousDrawnPoint_ = {value.x, value.y, StrokeDepth()};
}

std::string ProccessPointCommand::ToString() const {
  return "ProccessPointCommand(Id: " + ToText(Id()) + ", InputPoint: " + ToText(inputPoint_) +
         ", DrawnPoint: " + ToText(drawnPoint_) + ", Speed: " + ToText(speed_) +
         ", Pressure: " + ToText(pressure_) + ")";
}

}  // namespace plimsy
