// brushes/brush_drawer_base.h: what every brush drawer shares: stroke colour defaulting, the
// minimum-distance filter (fixed or speed-driven), and the three ways an accepted input point
// becomes drawn points (direct, fill, curve). Main thread only.
//
// Calling order per stroke: ProccessStroke once, then ProccessPoint any number of times, all for
// the same stroke command. There is no end-of-stroke call: the next ProccessStroke starts the
// next stroke. Replay goes through ReplayStroke / ReplayProccessPoint, which run the same steps.
//
// What a concrete brush provides, and when it is called:
//   SetBrushColorsAsset   first step of every stroke start: view brushColorsAsset as the brush's
//                         own kind of colour settings (or do nothing);
//   Initialize            once, right after the registry created the drawer;
//   InitializeNewStroke   prepare the stroke's geometry and record (strokes.h does this);
//   DrawStartPoint        render the stroke's first point at the command's DrawnPoint;
//   DrawPoint             render one drawn point at the command's DrawnPoint (Speed, Pressure and
//                         PreviousDrawnPoint are set), possibly several times per input point;
//   CanUndo ... DisposeLeftStrokes   stroke bookkeeping (strokes.h).
// The fill-rate record is read afresh on every point (the debug window edits it live).
#pragma once

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "brushes/brush_colors.h"
#include "commands/commands.h"
#include "platform/engine.h"

namespace plimsy {

// How many input points are processed, at low and high speed.
struct FillRateAsset {
  std::string name;
  float minDrawDistance = 0.1f;
  bool fillEmptySpaces = false;
  bool useCurvesAtHighSpeed = false;
  float curveResolution = 1;  // editor range 1 to 10; the curve step is 0.1 / curveResolution
  float slowSpeedThreshold = 0.5f;
  bool useDynamicFillRate = false;
  float minDrawDistanceAtHighSpeed = 1;
};

struct BezierUtils {
  static float GetPointOnBezierCurve(float t, float p0, float p1, float p2, float p3) {
    float u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
  }
  static Vector3 GetPointOnBezierCurve(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
    return {GetPointOnBezierCurve(t, p0.x, p1.x, p2.x, p3.x),
            GetPointOnBezierCurve(t, p0.y, p1.y, p2.y, p3.y),
            GetPointOnBezierCurve(t, p0.z, p1.z, p2.z, p3.z)};
  }
};

class BrushDrawerFactory;

// An operation a brush does not support (the debug brush has no undo and cannot hide).
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class BrushDrawerBase : public platform::Component {
 public:
  BrushDrawerBase();
  BrushDrawerBase(const BrushDrawerBase& other);

  // Designer-set: required fill rate, optional colour settings (the palette edits the latter's
  // preferred colour).
  std::shared_ptr<FillRateAsset> fillRateAsset;
  std::shared_ptr<BrushColorBase> brushColorsAsset;

  const std::shared_ptr<StrokeCommand>& CurrentStrokeCommand() const {
    return currentStrokeCommand_;
  }
  bool IsSelected() const { return isSelected_; }
  bool IsReplaying() const { return isReplaying_; }
  // The drawer's name is its scene object's name (the brush name, or the replay key).
  const std::string& name() const;

  // Start a stroke (finger down, or through ReplayStroke).
  void ProccessStroke(const std::shared_ptr<StrokeCommand>& strokeCommand);
  // Process one input point; true when it passed the distance filter (whether or not anything
  // was drawn for it yet), false when it was rejected. A point is refused (false, nothing
  // changes) unless it belongs to the stroke in hand, the one this drawer started last and
  // that has not been undone or disposed since, and lies within the drawing area: no brush
  // ever draws a point of a stroke it did not start. A speed outside 0 to 1 (read from a file)
  // is set to the nearer end first.
  bool ProccessPoint(ProccessPointCommand& proccessPointCommand);
  // Whether the drawer still takes points for its current stroke (see ProccessPoint).
  bool HasStrokeInHand() const { return strokeInHand_; }

  virtual void ReplayStroke(const std::shared_ptr<StrokeCommand>& strokeCommand);
  virtual void ReplayProccessPoint(ProccessPointCommand& proccessPointCommand);

  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Dispose() = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual void DisposeLeftStrokes() = 0;
  // Takes the stroke of this command back as if it had never been drawn: disposed, and in
  // neither the live nor the undone strokes. Only the drawer's newest live stroke can be taken
  // back; false (nothing changes) for any other, and for a drawer that keeps no strokes.
  virtual bool WithdrawStroke(const std::shared_ptr<StrokeCommand>& strokeCommand) {
    (void)strokeCommand;
    return false;
  }

  // The minimum distance computed for the latest point (0 for a fresh drawer).
  float CurrentMinDrawDistance() const { return minDrawDistance_; }
  Vector3 LastDrawnPoint() const { return lastDrawnPoint_; }
  const std::vector<Vector3>& LastFourInputPoints() const { return lastFourInputPoints_; }

 protected:
  virtual void SetBrushColorsAsset() = 0;
  virtual void Initialize() {}
  virtual void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& strokeCommand) = 0;
  virtual float CalculateMinDrawDistance(const ProccessPointCommand& proccessPointCommand);
  virtual bool ShouldDrawPoint(const ProccessPointCommand& proccessPointCommand,
                               float minDrawDistance);
  virtual void DrawStartPoint(const std::shared_ptr<StrokeCommand>& strokeCommand) = 0;
  virtual void DrawPoint(ProccessPointCommand& proccessPointCommand) = 0;

  // A stroke is drawn in the colour recorded with it (the start of a stroke records the
  // preferred colour in a stroke that has none), whatever the palette holds now or which
  // entry is chosen.
  // The entry a stroke is drawn with: for a recorded colour, the palette's entry of that
  // colour, or one made for it when the palette has none (DescriptorToDraw); for a stroke
  // without a colour the preferred entry, else the first; null without settings.
  ColorDescriptorRef StrokeDescriptorFor(const StrokeCommand& cmd) const;
  // The effective colour a stroke is drawn with: its recorded colour when it has one, else
  // StrokeDescriptorFor's, else white.
  Color StrokeColorFor(const StrokeCommand& cmd) const;

  // The current stroke has ended (undone or disposed): its points are refused from now on.
  void EndStrokeInHand() { strokeInHand_ = false; }

  // Distances are measured in the drawing plane: every drawn point lies on its stroke's layer,
  // but an input point read from a file may carry any z.
  static float PlanarDistance(Vector3 a, Vector3 b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
  }
  static float DistanceFromPreviousDrawnPoint(const ProccessPointCommand& cmd) {
    return PlanarDistance(cmd.PreviousDrawnPoint(), cmd.InputPoint());
  }

 private:
  friend class BrushDrawerFactory;
  bool CanUseFillEmptySpaces() const;
  bool CanUseCurvesAtHighSpeed() const;

  std::shared_ptr<StrokeCommand> currentStrokeCommand_;
  bool isSelected_ = false;
  bool isReplaying_ = false;
  bool strokeInHand_ = false;
  std::vector<Vector3> lastFourInputPoints_;
  Vector3 lastDrawnPoint_{};
  float minDrawDistance_ = 0;
};

// A drawer whose distance filter never depends on speed and that supports neither hiding nor
// showing (both fail with NotImplementedError).
template <class T>
class GenericBrushDrawerBase : public BrushDrawerBase {
 public:
  std::shared_ptr<T> DrawerAsset;

  void Hide() override { throw NotImplementedError("Hide is not implemented for this brush"); }
  void Show() override { throw NotImplementedError("Show is not implemented for this brush"); }

 protected:
  float CalculateMinDrawDistance(const ProccessPointCommand&) override {
    return DrawerAsset->minDrawDistance;
  }
};

}  // namespace plimsy
