// board/drawing_scene.h: the scene of the drawing application, put together from the designer
// data: the page background, the brush templates and registry, the recorder and the board,
// wired to each other. The window and the command-line tools build the same scene, so a
// drawing re-created on the command line is drawn exactly as in the application.
// Main thread only; build it after the engine exists.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "board/board_controller.h"
#include "board/texture_library.h"
#include "brushes/brush_catalog.h"
#include "platform/tasks.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {

// Opening a drawing stopped after it had replaced the page. pageCleared: the board now shows a
// fresh, empty page (the stem of the drawing must be forgotten); otherwise another new page
// or opening took the board over meanwhile and owns it.
class OpenDrawingError : public std::runtime_error {
 public:
  OpenDrawingError(const std::string& what, bool cleared)
      : std::runtime_error(what), pageCleared(cleared) {}
  bool pageCleared;
};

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

  // Opening a drawing file, all or nothing. The file is read and checked whole first; a file
  // that cannot be read fails with DrawingFileError and nothing changes. Then a new page
  // (which first lets a stopped replay finish), the file's commands in the recorder, and
  // onPageReplaced is called at that very moment (the shell makes the drawing's stem current
  // there, so the stem always belongs to what the recorder holds). The commands are then
  // replayed at once onto the user's own brushes. If that replay does not run to the end on
  // this page, OpenDrawingError says what became of the page. A missing file opens as an
  // empty drawing.
  platform::Task<void> OpenDrawingAsync(std::string path,
                                        std::function<void()> onPageReplaced = nullptr);
  // The same with commands already read.
  platform::Task<void> OpenCommandsAsync(SerializableRecordedCommands commands,
                                         std::function<void()> onPageReplaced = nullptr);

  // The brushes offered in the panel (not hidden), in panel order.
  std::vector<const DrawerData*> VisibleBrushes() const;
};

}  // namespace plimsy
