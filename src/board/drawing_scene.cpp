#include "board/drawing_scene.h"

#include "platform/input.h"
#include "platform/log.h"
#include "render/sprite_stretch.h"
#include "recording/serializable_recorded_commands.h"
#include "util/json_reader.h"

#ifndef PLIMSY_ASSETS_DIR
#define PLIMSY_ASSETS_DIR "assets"
#endif

namespace plimsy {

DrawingSceneOptions DrawingScene::DefaultOptions() {
  DrawingSceneOptions o;
  o.assetsDir = PLIMSY_ASSETS_DIR;
  o.picturesDir = TextureLibrary::DefaultFolder();
  return o;
}

std::unique_ptr<DrawingScene> DrawingScene::Build(const DrawingSceneOptions& options) {
  using platform::GameObject;
  auto scene = std::make_unique<DrawingScene>();
  scene->pictures = std::make_unique<TextureLibrary>(options.picturesDir);
  TextureLibrary& pictures = *scene->pictures;
  TextureSource textures = [&pictures](const std::string& name) { return pictures.Get(name); };

  // Templates are kept inactive so that they never draw; the registry activates its copies.
  GameObject* templates = GameObject::Create("Brush Templates");
  templates->SetActive(false);
  scene->catalog = BrushCatalog::Load(options.assetsDir, textures, templates);

  JsonDocument boardDoc =
      JsonDocument::Load(options.assetsDir + "/board.json", "assets/board.json");
  JsonValue settings = boardDoc.Root();

  if (options.choosePaletteColours) {
    for (auto& [name, colours] : scene->catalog->colorSettings)
      if (!colours->PrefferedStrokeColor && !colours->GetAllColors().empty())
        colours->PrefferedStrokeColor = colours->GetAllColors().front();
  }

  // The page background: the plain page picture, tinted by the page colour, covering the screen.
  GameObject* backgroundObject = GameObject::Create("Background");
  scene->background = backgroundObject->AddComponent<platform::SpriteRenderer>();
  scene->background->SetPageBackground(true);
  scene->background->SetSprite(platform::Sprite::Create(
      scene->catalog->TextureNamedBy(settings, "pageSprite"), 100, {0.5f, 0.5f}));
  backgroundObject->AddComponent<platform::SpriteStretch>();

  scene->factory = GameObject::Create("Brush Drawers")->AddComponent<BrushDrawerFactory>();
  scene->factory->availableDrawers = scene->catalog->drawers;

  scene->recorder = GameObject::Create("Recorder")->AddComponent<CommandsRecorder>();
  scene->recorder->speedMultiplier = settings.Int("speedMultiplier", 6, 1, 1000);
  scene->recorder->waitingSpeed = settings.Float("waitingSpeed", 0.01f, 0, 10);

  platform::Engine::Current().input().defaultMousePressure =
      settings.Float("mousePressure", 0.055f, 0, 1);

  // The board wakes up when activated, once its references are in place.
  GameObject* boardObject = GameObject::Create("Board");
  boardObject->SetActive(false);
  BoardController* board = boardObject->AddComponent<BoardController>();
  board->brushDrawerFactory = scene->factory;
  board->recorder = scene->recorder;
  board->background = scene->background;
  board->backgroundColorsAsset = scene->catalog->PaletteNamedBy(settings, "backgroundColors");
  board->maxImageSize = settings.Int("maxImageSize", 1024, 16, 8192);
  board->maxReplaySpeedMultiplier = settings.Int("maxReplaySpeedMultiplier", 12, 1, 1000);
  if (auto marker = scene->catalog->TextureNamedBy(settings, "inputPointMarker", true)) {
    GameObject* markerTemplate = GameObject::Create("Input Point Marker", templates);
    auto* r = markerTemplate->AddComponent<platform::SpriteRenderer>();
    r->SetSprite(platform::Sprite::Create(marker, 400));
    board->markerTemplate = markerTemplate;
  }
  scene->recorder->replayBoard = board;
  boardObject->SetActive(true);
  scene->board = board;
  return scene;
}

platform::Task<void> DrawingScene::OpenDrawingAsync(std::string path,
                                                    std::function<void()> onPageReplaced) {
  // The file is read off the main thread, over frames: a new page begun meanwhile wins.
  const uint64_t before = board->PageGeneration();
  auto read = SerializableRecordedCommands::LoadAsync(path);
  SerializableRecordedCommands commands = co_await read;  // a bad file stops here
  if (board->PageGeneration() != before)
    throw OpenDrawingError("the drawing was replaced by another page while it opened", false);
  auto open = OpenCommandsAsync(std::move(commands), std::move(onPageReplaced));
  co_await open;
}

platform::Task<void> DrawingScene::OpenCommandsAsync(SerializableRecordedCommands commands,
                                                     std::function<void()> onPageReplaced) {
  auto page = board->NewPageAsync();
  co_await page;
  const uint64_t generation = board->PageGeneration();
  recorder->SetRecordedCommands(std::move(commands));
  if (onPageReplaced) onPageReplaced();

  std::string failure;
  try {
    auto replay = recorder->StartReplayAsync(true);
    co_await replay;
    if (!recorder->LastReplayRanToTheEnd()) failure = "its replay was stopped";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty() && board->PageGeneration() == generation) co_return;
  if (board->PageGeneration() != generation)
    throw OpenDrawingError("the drawing was replaced by another page while it opened", false);
  // Half a drawing on the board with the whole list in the recorder would be saved as if it
  // were all there: a fresh page instead.
  auto clean = board->NewPageAsync();
  co_await clean;
  throw OpenDrawingError("the drawing could not be re-created (" + failure + ")", true);
}

std::vector<const DrawerData*> DrawingScene::VisibleBrushes() const {
  std::vector<const DrawerData*> out;
  for (const DrawerData& d : catalog->drawers->drawersData)
    if (!d.isHidden) out.push_back(&d);
  return out;
}

}  // namespace plimsy
