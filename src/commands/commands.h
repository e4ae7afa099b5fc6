// commands/commands.h: the command records that describe everything done on a page.
// Main thread only. Plain data shared by reference (std::shared_ptr): one StrokeCommand is held
// at once by the recorder's list, by each of its point commands, by the brush stroke that drew
// it and by the board, so marking it undone is seen by every holder.
//
// Numbering: a command built without an id takes Utilities::GetNextInteger(); a new page resets
// the counter to 0, so the page command is 1 and strokes follow. A point command carries the
// id of its stroke. Depth: every drawn position of a stroke lies at z = Layer / -10.
//
// The recorder and the drawing file tell the kinds apart by exact class; the three kinds are
// final, so a dynamic_cast to one of them is an exact-class test. A plain Command is a command
// of no kind (read from a file element without a type) that replay ignores.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/math.h"

namespace plimsy {

// Where a drawn point may lie: |x| and |y| at most this many world units. The screen is 10
// units high and at most a few screens wide, so this is ten screen heights either way: a
// finger never reaches it, and a file whose points lie beyond it (1e30) is not drawn there.
inline constexpr float kDrawingAreaHalfSize = 100;
inline bool IsWithinDrawingArea(Vector3 point) {
  return std::fabs(point.x) <= kDrawingAreaHalfSize && std::fabs(point.y) <= kDrawingAreaHalfSize;
}

class Command {
 public:
  Command();                     // the next number of the shared counter
  explicit Command(int32_t id);  // exactly this number
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  int32_t Id() const { return id_; }
  virtual std::string ToString() const;

 private:
  int32_t id_;
};

class PageCommand final : public Command {
 public:
  explicit PageCommand(Color background);
  PageCommand(int32_t id, Color backgroundColor, std::optional<std::string> backgroundImage);

  Color BackgroundColor() const { return backgroundColor_; }
  // Full path of the page's background image; empty (null in the file) when it has none.
  const std::optional<std::string>& BackgroundImage() const { return backgroundImage_; }
  void SetBackgroundImage(std::optional<std::string> backgroundImage) {
    backgroundImage_ = std::move(backgroundImage);
  }
  std::string ToString() const override;

 private:
  Color backgroundColor_;
  std::optional<std::string> backgroundImage_;
};

class StrokeCommand final : public Command {
 public:
  // A live stroke: new number, Layer = that number, InputPoint stored as given.
  StrokeCommand(std::string brushDrawer, Vector3 inputPoint, float startPressure);
  // The reading constructor: everything from the arguments, not undone, DrawnPoint zero.
  StrokeCommand(int32_t id, std::string brushDrawer, int32_t layer, Color strokeColor,
                Vector3 inputPoint, float startPressure);

  const std::string& BrushDrawer() const { return brushDrawer_; }
  Color StrokeColor() const { return strokeColor_; }
  Vector3 InputPoint() const { return inputPoint_; }
  Vector3 DrawnPoint() const { return drawnPoint_; }
  int32_t Layer() const { return layer_; }
  float StartPressure() const { return startPressure_; }
  bool IsUndone() const { return isUndone_; }
  void SetIsUndone(bool undone) { isUndone_ = undone; }

  void SetStrokeColor(Color color) { strokeColor_ = color; }
  // Stores (value.x, value.y, Layer / -10); value.z is ignored.
  void SetDrawnPoint(Vector3 value);
  std::string ToString() const override;

 private:
  std::string brushDrawer_;
  Color strokeColor_{};
  Vector3 inputPoint_{};
  Vector3 drawnPoint_{};
  int32_t layer_;
  bool isUndone_ = false;
  float startPressure_;
};

class ProccessPointCommand final : public Command {
 public:
  // A live point: Id = the stroke's Id, InputPoint moved onto the stroke's layer.
  ProccessPointCommand(std::shared_ptr<StrokeCommand> stroke, Vector3 inputPoint, float speed,
                       float pressure);
  // The reading constructor: everything from the arguments, InputPoint's z kept.
  ProccessPointCommand(int32_t id, std::shared_ptr<StrokeCommand> stroke, Vector3 inputPoint,
                       float speed, float pressure);

  const std::shared_ptr<StrokeCommand>& Stroke() const { return stroke_; }
  Vector3 InputPoint() const { return inputPoint_; }
  Vector3 DrawnPoint() const { return drawnPoint_; }
  Vector3 PreviousDrawnPoint() const { return previousDrawnPoint_; }
  float Speed() const { return speed_; }
  float Pressure() const { return pressure_; }

  // Written by the drawing subsystem only (the board stamps its smoothed values).
  void SetSpeed(float speed) { speed_ = speed; }
  void SetPressure(float pressure) { pressure_ = pressure; }
  // Both store (value.x, value.y, Stroke.Layer / -10); value.z is ignored.
  void SetDrawnPoint(Vector3 value);
  void SetPreviousDrawnPoint(Vector3 value);
  std::string ToString() const override;

 private:
  float StrokeDepth() const;

  std::shared_ptr<StrokeCommand> stroke_;
  Vector3 inputPoint_{};
  Vector3 drawnPoint_{};
  Vector3 previousDrawnPoint_{};
  float speed_;
  float pressure_;
};

}  // namespace plimsy
