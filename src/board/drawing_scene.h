// board/drawing_scene.h: the scene of the drawing application, put together from the designer
// data: the page background, the brush templates and registry, the recorder and the board,
// wired to each other. The window and the command-line tools build the same scene, so a
// drawing re-created on the command line is drawn exactly as in the application.
// Main thread only; build it after the engine exists.
#pragma once

#include <memory>
#include <string>

#include "board/texture_library.h"
#include "board/board_controller.h"
#include "brushes/brush_catalog.h"
#include "platform/tasks.h"

namespace plimsy {

struct DrawingSceneOptions {
  std::string assetsDir;    // assets/*.json
  std::string picturesDir;  // the generated pictures
  // Give every brush the first colour of its palette, as the palette does when it first shows.
  // Off for command-line rendering, which has no palette.
  bool choosePaletteColours = true;
};

class DrawingScene {
 public:
  // Throws AssetError for bad designer data.
  static std::unique_ptr<DrawingScene> Build(const DrawingSceneOptions& options);

  // The default folders of this build.
  static DrawingSceneOptions DefaultOptions();

  std::unique_ptr<TextureLibrary> pictures;
  std::unique_ptr<BrushCatalog> catalog;
  BrushDrawerFactory* factory = nullptr;
  CommandsRecorder* recorder = nullptr;
  BoardController* board = nullptr;
  platform::SpriteRenderer* background = nullptr;

  // Opening a drawing file: it is read first, and only a readable one replaces the page: a new
  // page, the file's commands in the recorder, replayed at once onto the user's own brushes.
  // Fails with DrawingFileError (the page left as it was) when the file cannot be read.
  platform::Task<void> OpenDrawingAsync(std::string path);

  // The brushes offered in the panel (not hidden), in panel order.
  std::vector<const DrawerData*> VisibleBrushes() const;
};

}  // namespace plimsy
