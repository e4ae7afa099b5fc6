# Every third-party library comes from Debian's packages (scripts/setup.sh installs them).
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(simdjson CONFIG REQUIRED)
# Pictures are decoded row by row with libpng and libjpeg themselves (platform/images.h).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# FFmpeg's libraries, for the time-lapse export (src/export/ only).
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavfilter libswscale
                  libavutil)
if(PLIMSY_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
# A local HTTP server for the tests and the start-up benchmarks.
if(PLIMSY_BUILD_TESTS OR PLIMSY_BUILD_BENCH)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(PLIMSY_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
