/*
 * Turns the shell's JSON into a ShellDesign. Load and Parse differ only in where the text comes
 * from: a file in the assets folder or a string handed in. Both pass the document to Read, which
 * refuses unknown screens first and then reads the four screens in turn.
 */
#include "app/shell_design.h"

#include "util/json_reader.h"

namespace plimsy {

namespace {

std::unique_ptr<ShellDesign> Read(const JsonDocument& doc, const InterfaceDesign& design,
                                  const TextureSource& pictures) {
  const JsonValue root = doc.Root();
  // Keys that begin with an underscore are skipped, so "_note" may stand beside the screens, while
  // a misspelt "mainmenu" is refused instead of being silently ignored.
  for (const auto& [key, value] : root.Members())
    if (!key.starts_with("_") && key != "splash" && key != "mainMenu" && key != "drawing" &&
        key != "replay")
      value.Fail("is not a screen of the application");
  auto out = std::make_unique<ShellDesign>();
  out->splash = ReadScreen(root["splash"], design, pictures);
  out->mainMenu = ReadScreen(root["mainMenu"], design, pictures);
  out->drawing = ReadScreen(root["drawing"], design, pictures);
  out->replay = ReadScreen(root["replay"], design, pictures);
  return out;
}

}  // namespace

std::unique_ptr<ShellDesign> ShellDesign::Load(const std::string& assetsDir,
                                               const InterfaceDesign& design,
                                               const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Load(assetsDir + "/shell.json", "shell.json");
  return Read(doc, design, pictures);
}

std::unique_ptr<ShellDesign> ShellDesign::Parse(std::string json, const std::string& displayName,
                                                const InterfaceDesign& design,
                                                const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Parse(std::move(json), displayName);
  return Read(doc, design, pictures);
}

}  // namespace plimsy
