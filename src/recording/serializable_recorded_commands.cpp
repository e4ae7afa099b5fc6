#include "recording/serializable_recorded_commands.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/worker.h"
#include "util/text.h"

namespace plimsy {

namespace {

// ---- Settings -------------------------------------------------------------------------------

std::string& ModuleTagSetting() {
  static std::string tag(DrawingJson::kDefaultModuleTag);
  return tag;
}

platform::Task<bool> WriteTextAsync(std::string path, std::string text) {
  // Atomic replace (temporary file, flush, rename) on the platform's writer thread.
  auto write = platform::WriteFileAsync(path, std::move(text));
  bool written = co_await write;
  if (!written)
    platform::LogWarning("drawing file \"" + Utilities::ShortQuote(path, 120) +
                         "\" not saved: cannot write it");
  co_return written;
}

}  // namespace

void SerializableRecordedCommands::ClearAndCapturePageCommand(
    std::shared_ptr<PageCommand> pageCommand) {
  if (!pageCommand) throw std::invalid_argument("ClearAndCapturePageCommand: no page command");
  capturedCommands_.clear();
  capturedCommands_.push_back(std::move(pageCommand));
}

void SerializableRecordedCommands::CaptureStokeCommand(
    std::shared_ptr<StrokeCommand> strokeCommand) {
  if (!strokeCommand) throw std::invalid_argument("CaptureStokeCommand: no stroke command");
  capturedCommands_.push_back(std::move(strokeCommand));
}

void SerializableRecordedCommands::CaptureProccessPointCommand(
    std::shared_ptr<ProccessPointCommand> proccessPointCommand) {
  if (!proccessPointCommand)
    throw std::invalid_argument("CaptureProccessPointCommand: no point command");
  capturedCommands_.push_back(std::move(proccessPointCommand));
}

void SerializableRecordedCommands::RemoveCommandsFrom(std::size_t index) {
  if (index < capturedCommands_.size())
    capturedCommands_.erase(capturedCommands_.begin() + static_cast<std::ptrdiff_t>(index),
                            capturedCommands_.end());
}

void SerializableRecordedCommands::RemoveUndoneCommands() {
  std::unordered_set<const StrokeCommand*> undone;
  for (const auto& command : capturedCommands_) {
    auto* stroke = dynamic_cast<const StrokeCommand*>(command.get());
    if (stroke && stroke->IsUndone()) undone.insert(stroke);
  }
  if (undone.empty()) return;
  std::erase_if(capturedCommands_, [&](const std::shared_ptr<Command>& command) {
    if (auto* stroke = dynamic_cast<const StrokeCommand*>(command.get()))
      return undone.count(stroke) > 0;
    if (auto* point = dynamic_cast<const ProccessPointCommand*>(command.get()))
      return undone.count(point->Stroke().get()) > 0;
    return false;
  });
}

std::optional<std::string> SerializableRecordedCommands::DrawingText(const std::string& path) const {
  try {
    return WriteDrawingJson(capturedCommands_, ModuleTag());
  } catch (const std::exception& e) {
    platform::LogWarning("drawing file \"" + Utilities::ShortQuote(path, 120) +
                         "\" not saved: " + e.what());
    return std::nullopt;
  }
}

platform::Task<bool> SerializableRecordedCommands::SerializeRecordedCommandsAsync(
    std::string path) const {
  std::optional<std::string> text = DrawingText(path);
  if (!text) return platform::FromResult(false);
  return WriteTextAsync(std::move(path), std::move(*text));
}

platform::Task<SerializableRecordedCommands> SerializableRecordedCommands::LoadAsync(
    std::string path) {
  // A missing file, a missing folder on the way and a folder at path all count as no file.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
    co_return SerializableRecordedCommands();
  platform::TextReadResult file = platform::ReadText(path, DrawingJson::kMaxBytes);
  switch (file.status) {
    case platform::ReadStatus::Ok:
      break;
    case platform::ReadStatus::NotFound:
      co_return SerializableRecordedCommands();
    case platform::ReadStatus::TooLarge:
      throw DrawingFileError("drawing file \"" + Utilities::ShortQuote(path, 120) +
                             "\": the file is " +
                             std::to_string(std::filesystem::file_size(path, ec)) +
                             " bytes long, more than the limit of " +
                             std::to_string(DrawingJson::kMaxBytes) + " bytes");
    case platform::ReadStatus::NotRegularFile:
      throw DrawingFileError("drawing file \"" + Utilities::ShortQuote(path, 120) +
                             "\": " + platform::WhyNotARegularFile(path));
    case platform::ReadStatus::Failed:
      throw DrawingFileError("drawing file \"" + Utilities::ShortQuote(path, 120) +
                             "\": cannot be read");
  }
  std::vector<std::shared_ptr<Command>> commands;
  try {
    // Parsed on the worker thread: a large drawing takes longer than a frame to read.
    std::function<std::vector<std::shared_ptr<Command>>()> parse = [text = std::move(file.data),
                                                                    tag = ModuleTag()] {
      DrawingJsonReader reader;
      return reader.ReadInPlace(text, tag);
    };
    auto parsing = platform::RunOnWorkerAsync(std::move(parse));
    commands = co_await parsing;
  } catch (const DrawingFileError& e) {
    throw DrawingFileError("drawing file \"" + Utilities::ShortQuote(path, 120) +
                           "\": " + e.what());
  }
  co_return SerializableRecordedCommands(std::move(commands));
}

const std::string& SerializableRecordedCommands::ModuleTag() {
  return ModuleTagSetting();
}

void SerializableRecordedCommands::SetModuleTag(std::string moduleTag) {
  bool blankEdge = !moduleTag.empty() && (moduleTag.front() == ' ' || moduleTag.back() == ' ' ||
                                          moduleTag.front() == '\t' || moduleTag.back() == '\t');
  if (moduleTag.empty() || blankEdge)
    throw std::invalid_argument(
        "the drawing file module tag must be non-empty without blanks at its ends");
  ModuleTagSetting() = std::move(moduleTag);
}

}  // namespace plimsy
