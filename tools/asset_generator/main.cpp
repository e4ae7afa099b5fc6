// plimsy_assetgen <assets-dir> <out-dir>: draws every picture and sound of the application
// into <out-dir>. Run by the build (target plimsy_assets); exits non-zero with a message on
// standard error when anything cannot be made.
#include <chrono>
#include <cstdio>
#include <exception>

#include "asset_generator/generator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <assets-dir> <out-dir>\n",
                 argc > 0 ? argv[0] : "plimsy_assetgen");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    const auto files = plimsy::assetgen::GenerateAll(argv[1], argv[2]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("plimsy_assetgen: %zu files in %.2f s\n", files.size(), seconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "plimsy_assetgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
