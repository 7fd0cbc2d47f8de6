# Every library is a Debian 12 package installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangoft2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(EXIF REQUIRED IMPORTED_TARGET libexif)
pkg_check_modules(V4L2 REQUIRED IMPORTED_TARGET libv4l2)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# giflib and tinygltf ship no pkg-config or CMake package on Debian.
find_library(GIF_LIBRARY NAMES gif REQUIRED)
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
add_library(tovira_gif INTERFACE)
target_link_libraries(tovira_gif INTERFACE ${GIF_LIBRARY})
target_include_directories(tovira_gif SYSTEM INTERFACE ${GIF_INCLUDE_DIR})

find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(tovira_tinygltf INTERFACE)
target_include_directories(tovira_tinygltf SYSTEM INTERFACE ${TINYGLTF_INCLUDE_DIR})

# Debian's cpp-httplib is a compiled library whose ABI depends on its feature
# macros: take both from its pkg-config file.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(tovira_httplib INTERFACE)
target_link_libraries(tovira_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
