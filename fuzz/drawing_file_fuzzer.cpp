// Feeds arbitrary bytes to the drawing-file reader. Besides the sanitizers' checks it asserts
// what the reader promises: it either throws DrawingFileError or returns commands in which
// every point has its stroke; and what it returns can be written again, and reading that text
// gives the same text once more (nothing is lost or invented in a round trip).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "recording/drawing_json.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "drawing file fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plimsy;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::shared_ptr<Command>> commands;
  try {
    commands = ParseDrawingJson(text, "Plimsy");
  } catch (const DrawingFileError&) {
    return 0;  // refused with a message: fine
  }
  for (const auto& command : commands) {
    if (!command) Broken("an empty slot in a read list");
    if (auto* point = dynamic_cast<const ProccessPointCommand*>(command.get()))
      if (!point->Stroke()) Broken("a point without its stroke");
  }
  std::string written;
  try {
    written = WriteDrawingJson(commands, "Plimsy");
  } catch (const DrawingFileError&) {
    Broken("a list that was read cannot be written");
  }
  try {
    auto again = ParseDrawingJson(written, "Plimsy");
    if (again.size() != commands.size()) Broken("a round trip changed the number of commands");
    if (WriteDrawingJson(again, "Plimsy") != written) Broken("a round trip changed the text");
  } catch (const DrawingFileError&) {
    Broken("the text the writer made cannot be read");
  }
  return 0;
}
