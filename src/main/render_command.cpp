// plimsy render DRAWING.json OUT.png [--size WIDTHxHEIGHT] (main/commands.h).
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "export/offscreen_drawing.h"
#include "main/commands.h"
#include "platform/files.h"
#include "platform/log.h"

namespace plimsy {

namespace {

// Whether two paths name the same file (the same device and inode, links followed).
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // A path that stat cannot reach counts as different, so an OUT that does not exist yet passes.
  // Comparing inodes also catches a hard link or another spelling of the path, which comparing the
  // texts would miss.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// Writing OUT comes last, after the drawing is re-created and encoded, so a failure before then
// leaves an existing picture as it was.
int RunRender(const Arguments& args) {
  RenderOptions o;
  if (OptionsProblem problem = ParseRenderOptions(args, o); problem.Any()) return Usage(problem);
  const std::string& in = o.drawing;
  const std::string& out = o.picture;
  platform::SetMinimumLogLevel(platform::LogLevel::Error);
  ApplyProductSettings();
  if (std::string why = WhyNotADrawingFile(in); !why.empty())
    return Fail("cannot read " + QuotedPath(in) + ": " + why);
  if (SameFile(in, out))
    return Fail("the picture " + QuotedPath(out) +
                " would replace the drawing itself: not written");

  std::string error;
  std::unique_ptr<OffscreenDrawing> drawing = OffscreenDrawing::Open(in, o.width, o.height, error);
  if (!drawing) return Fail(error);
  std::vector<uint8_t> png = drawing->PicturePng();
  // No bytes means that the picture could not be made; stopping here keeps an empty file from
  // being written.
  if (png.empty())
    return Fail("cannot re-create " + QuotedPath(in) + ": the picture cannot be read back");
  if (!platform::WriteFileAtomic(out, png)) return Fail("cannot write " + QuotedPath(out));
  return 0;
}

}  // namespace plimsy
