// The Plimsy program: the drawing application in its window, and its command-line uses
// (main/commands.h says what each does, main/options.h how each is called).
#include <string>

#include "main/commands.h"
#include "platform/sdl_engine.h"
#include "recording/serializable_recorded_commands.h"
#include "services/product_settings.h"

namespace plimsy {

void ApplyProductSettings() {
  std::string tag = ProductSettings::GetString("drawingFileModuleTag");
  if (!tag.empty()) SerializableRecordedCommands::SetModuleTag(tag);
}

}  // namespace plimsy

int main(int argc, char** argv) {
  using namespace plimsy;
  const Arguments args(argv + 1, argv + argc);
  const Arguments rest = args.empty() ? Arguments{} : Arguments(args.begin() + 1, args.end());
  int status;
  if (!args.empty() && args[0] == "render") {
    status = RunRender(rest);
  } else if (!args.empty() && args[0] == "convert") {
    status = RunConvert(rest);
  } else if (!args.empty() && args[0] == "export") {
    ApplyProductSettings();
    status = RunExport(rest);
  } else {
    status = RunWindow(args);
  }
  platform::ShutDownSdl();
  return status;
}
