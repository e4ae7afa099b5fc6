// The command line read into each use's options: what each argument sets, and the problem (and
// whether the usage follows it) for every argument that cannot be used. Running the program
// itself is tested in tests/app and tests/export.
#include "main/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/export_formats.h"

namespace plimsy {
namespace {

// The table looks only at the problem: each argument list is parsed into its own options with no
// default renderer (null), and the text must match exactly. The values are checked after the loop,
// on two command lines that are accepted.
TEST(WindowOptions, EachArgumentSetsItsOptionAndAWrongOneIsTheProblem) {
  struct Case {
    Arguments args;
    std::string problem;  // empty: accepted
  };
  // The two large numbers sit on either side of a limit. 99999999 is read and then reduced, so it
  // is accepted, while 1000000001 is refused with the same text as "4x" or a negative number. A
  // missing value and an empty one also share their text, as the --renderer rows show.
  const Case cases[] = {
      {{}, ""},
      {{"--frames", "3", "--width", "640", "--height", "400"}, ""},
      {{"--width", "99999999"}, ""},  // held to the largest window
      {{"--fullscreen", "--vsync", "--trace-latency", "--trace-frames", "--debug-window"}, ""},
      {{"--renderer", "software", "--screenshot", "s.png", "--data-dir", "d", "a.json"}, ""},
      {{"--frames"}, "--frames needs a positive whole number"},
      {{"--frames", "0"}, "--frames needs a positive whole number"},
      {{"--width", "-5"}, "--width needs a positive whole number"},
      {{"--height", "4x"}, "--height needs a positive whole number"},
      {{"--height", "1000000001"}, "--height needs a positive whole number"},
      {{"--renderer"}, "--renderer needs a name (auto, software, opengl, ...)"},
      {{"--renderer", ""}, "--renderer needs a name (auto, software, opengl, ...)"},
      {{"--screenshot"}, "--screenshot needs a path"},
      {{"--data-dir", ""}, "--data-dir needs a path"},
      {{"a.json", "b.json"}, "only one drawing can be opened at start"},
      {{"--bogus"}, "unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so that no option set by one list carries over into the next.
    WindowOptions o;
    OptionsProblem problem = ParseWindowOptions(c.args, nullptr, o);
    // The list without arguments has no first element to name, so it gets a word of its own.
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
    EXPECT_EQ(problem.line, c.problem);
    // Checked for accepted lists too: withUsage stays true when the line is empty, so the flag
    // alone does not tell whether there was a problem.
    EXPECT_TRUE(problem.withUsage);
  }

  WindowOptions o;
  // Fatal on failure, because the values below say nothing if the parse stopped early.
  ASSERT_FALSE(
      ParseWindowOptions({"--frames", "3", "--width", "99999999", "--height", "400", "--vsync",
                          "--debug-window", "--screenshot", "s.png", "--data-dir", "d", "a.json"},
                         "opengl", o)
          .Any());
  EXPECT_EQ(o.frames, 3);
  // 99999999 comes out as 16384 and without a problem: a window that is too wide is reduced, not
  // refused. The height of 400 is under the limit and stays as given.
  EXPECT_EQ(o.engine.width, 16384);
  EXPECT_EQ(o.engine.height, 400);
  EXPECT_TRUE(o.engine.vsync);
  EXPECT_FALSE(o.engine.fullscreen);
  EXPECT_TRUE(o.debugWindow);
  EXPECT_FALSE(o.traceLatency);
  EXPECT_EQ(o.screenshot, "s.png");
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.drawing, "a.json");
  EXPECT_EQ(o.engine.renderer, "opengl");  // the environment's default

  WindowOptions chosen;
  // The same default as above is passed in, so only the argument can account for the different
  // result.
  ASSERT_FALSE(ParseWindowOptions({"--renderer", "software"}, "opengl", chosen).Any());
  EXPECT_EQ(chosen.engine.renderer, "software");  // the option over the default
}

TEST(RenderOptions, TakeTwoPathsAndASizeThatCanBeMade) {
  struct Case {
    Arguments args;
    std::string problem;
    // Compared only for refused lists. A malformed command line brings the usage with it; a
    // well-formed size that is out of range does not.
    bool withUsage;
    // Expected only of accepted lists; the zeros in the refused rows are never compared.
    int width, height;
  };
  // 400x7680 passes because the limit of 7680 x 4320 may be turned: the long side is 7680 and the
  // short one 400. 8000x10 fails either way, as 8000 is above both limits. "6.5x4" is not in whole
  // pixels and gets the message about the form, while "0x400" can be read and gets the one about
  // the range. A --size with nothing after it is reported as missing paths, not as a missing
  // value.
  const Case cases[] = {
      {{"a.json", "b.png"}, "", true, 1280, 800},
      {{"a.json", "b.png", "--size", "640x400"}, "", true, 640, 400},
      {{"a.json", "b.png", "--size", "400x7680"}, "", true, 400, 7680},
      {{"a.json"}, "render needs DRAWING.json and OUT.png", true, 0, 0},
      {{"a.json", "b.png", "--size"}, "render needs DRAWING.json and OUT.png", true, 0, 0},
      {{"a.json", "b.png", "--fps", "3"}, "unknown option \"--fps\"", true, 0, 0},
      {{"a.json", "b.png", "--size", "640"},
       "--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800",
       true,
       0,
       0},
      {{"a.json", "b.png", "--size", "6.5x4"},
       "--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800",
       true,
       0,
       0},
      {{"a.json", "b.png", "--size", "0x400"},
       "the size must be from 1 x 1 to 7680 x 4320 (either way round)",
       false,
       0,
       0},
      {{"a.json", "b.png", "--size", "8000x10"},
       "the size must be from 1 x 1 to 7680 x 4320 (either way round)",
       false,
       0,
       0},
  };
  for (const Case& c : cases) {
    RenderOptions o;
    OptionsProblem problem = ParseRenderOptions(c.args, o);
    SCOPED_TRACE(std::to_string(c.args.size()) + " arguments, problem " + c.problem);
    EXPECT_EQ(problem.line, c.problem);
    // What a refused parse leaves in the options is not specified here, so those cases end after
    // the problem.
    if (!c.problem.empty()) {
      EXPECT_EQ(problem.withUsage, c.withUsage);
      continue;
    }
    EXPECT_EQ(o.drawing, "a.json");
    EXPECT_EQ(o.picture, "b.png");
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
  }
}

TEST(ConvertOptions, TakeExactlyTwoPaths) {
  // None, one and three paths: too few and too many get the same message.
  for (const Arguments& wrong : {Arguments{}, Arguments{"a.json"}, Arguments{"a", "b", "c"}}) {
    ConvertOptions o;
    EXPECT_EQ(ParseConvertOptions(wrong, o).line, "convert needs IN.json and OUT.json");
  }
  ConvertOptions o;
  ASSERT_FALSE(ParseConvertOptions({"in.json", "out.json"}, o).Any());
  EXPECT_EQ(o.in, "in.json");
  EXPECT_EQ(o.out, "out.json");
}

TEST(ExportOptions, EachOptionSetsItsSettingAndAWrongValueIsTheProblem) {
  struct Case {
    Arguments args;
    std::string problem;
  };
  // The paths are judged before the options: in the rows with --size or --fps in place of a path,
  // the complaint is about the paths. After two paths, an unknown name is told apart from a known
  // one that lacks its value. "inf" and "nan" are spellings the standard number parsers accept, so
  // they need a refusal of their own. 2000000000x4 is refused as unreadable, although a merely
  // oversized number such as 9000 is read.
  const Case cases[] = {
      {{"a.json", "b.gif"}, ""},
      {{"a.json"}, "export needs DRAWING.json and OUT"},
      {{"--size", "b.gif"}, "export needs DRAWING.json and OUT"},
      {{"a.json", "--fps"}, "export needs DRAWING.json and OUT"},
      {{"a.json", "b.gif", "--loop"}, "unknown option \"--loop\""},
      {{"a.json", "b.gif", "--hold"}, "--hold needs a value"},
      {{"a.json", "b.gif", "--size", "1x"},
       "--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800"},
      {{"a.json", "b.gif", "--size", "2000000000x4"},
       "--size needs WIDTHxHEIGHT in whole pixels, for example 1280x800"},
      {{"a.json", "b.gif", "--fps", "2.5"}, "--fps needs a whole number of frames per second"},
      {{"a.json", "b.gif", "--duration", "soon"}, "--duration needs a number of seconds"},
      {{"a.json", "b.gif", "--duration", "inf"}, "--duration needs a number of seconds"},
      {{"a.json", "b.gif", "--hold", "nan"}, "--hold needs a number of seconds"},
  };
  for (const Case& c : cases) {
    ExportSettings s;
    OptionsProblem problem = ParseExportOptions(c.args, s);
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(problem.line, c.problem);
    EXPECT_TRUE(problem.withUsage);
  }

  // Parsing reads the values; CheckExportSettings judges them (a size too large passes here).
  ExportSettings s;
  // The height of -4 shows that a sign is accepted at this stage, and a hold of 0 that zero is a
  // value like the others.
  ASSERT_FALSE(ParseExportOptions({"a.json", "b.webm", "--size", "9000x-4", "--fps", "12",
                                   "--duration", "1.5", "--hold", "0"},
                                  s)
                   .Any());
  EXPECT_EQ(s.drawingPath, "a.json");
  EXPECT_EQ(s.outputPath, "b.webm");
  EXPECT_EQ(s.width, 9000);
  EXPECT_EQ(s.height, -4);
  EXPECT_EQ(s.framesPerSecond, 12);
  // 1.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(s.durationSeconds, 1.5);
  EXPECT_EQ(s.holdSeconds, 0);
  ExportSettings defaults;
  ASSERT_FALSE(ParseExportOptions({"a.json", "b.webm"}, defaults).Any());
  // Compared with a default-constructed ExportSettings instead of literals: the defaults may
  // change without touching this test, but a parser that overwrites them without being asked fails
  // it.
  EXPECT_EQ(defaults.width, ExportSettings{}.width);
  EXPECT_EQ(defaults.framesPerSecond, ExportSettings{}.framesPerSecond);
}

TEST(Usage, ListsEveryUseAndEveryExportFormatOfTheTable) {
  const std::string usage = UsageText();
  // The line break and seven spaces, the width of "usage: ", require each further use to begin its
  // own line, aligned under the first.
  for (const char* use : {"usage: plimsy [--data-dir DIR]", "\n       plimsy render DRAWING.json",
                          "\n       plimsy convert IN.json", "\n       plimsy export DRAWING.json"})
    EXPECT_NE(usage.find(use), std::string::npos) << use;
  EXPECT_NE(usage.find(ExportUsageLine()), std::string::npos);
  // The OUT word of the export's line: every extension of the table, in its order.
  const std::string line = ExportUsageLine();
  const size_t out = line.find(" OUT") + 4;
  // When " OUT" is missing, find gives npos, and adding 4 wraps round to 3. The check therefore
  // compares with the same wrapped sum; comparing with npos itself would never catch it.
  ASSERT_NE(out, std::string::npos + 4);
  std::vector<std::string> listed;
  // Starts right behind "OUT" and takes one word a round, stepping over the separator: "OUTa|b "
  // gives "a", then "b", and stops at the space.
  for (size_t at = out, end = 0; at < line.size() && line[at] != ' '; at = end + 1) {
    // npos is the largest size_t, so min picks the separator that exists when the other is not
    // found, as for the last word, which may have no '|' after it.
    end = std::min(line.find('|', at), line.find(' ', at));
    listed.emplace_back(line.substr(at, end - at));
    if (line[end] == ' ') break;
  }
  std::vector<std::string> table;
  for (const ExportFormatRow& row : ExportFormats()) table.emplace_back(row.extension);
  // Comparing whole vectors catches a missing, extra or reordered extension.
  EXPECT_EQ(listed, table);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace plimsy
