# The browser build's libraries: the prefix scripts/web-deps builds from Debian's sources
# (PLUME_WEB_DEPS_PREFIX), under the same target names the desktop build uses, so the modules'
# own lists stay one.
if(NOT PLUME_WEB_DEPS_PREFIX OR NOT EXISTS ${PLUME_WEB_DEPS_PREFIX}/.complete)
  message(FATAL_ERROR "PLUME_WEB_DEPS_PREFIX must name a finished prefix of scripts/web-deps (./scripts/web builds one)")
endif()
set(P ${PLUME_WEB_DEPS_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${P})
list(PREPEND CMAKE_FIND_ROOT_PATH ${P})
set(ENV{PKG_CONFIG_PATH} ${P}/lib/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${P}/lib/pkgconfig)
find_package(PkgConfig REQUIRED)

# A static library of the prefix as an imported target.
function(plume_web_lib name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${P}/lib/${file}
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()
function(plume_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
plume_web_lib(ZLIB::ZLIB libz.a ${P}/include)
plume_web_lib(plume_web_png libpng16.a ${P}/include)
plume_web_lib(plume_web_jpeg libjpeg.a ${P}/include)
plume_web_lib(plume_web_ogg libogg.a ${P}/include)
plume_web_lib(plume_web_vorbis libvorbis.a ${P}/include)
plume_web_lib(plume_web_vorbisfile libvorbisfile.a ${P}/include)
plume_web_lib(plume_web_freetype libfreetype.a ${P}/include/freetype2)
plume_web_lib(plume_web_sdl2 libSDL2.a "${P}/include;${P}/include/SDL2")
plume_web_lib(plume_web_sdl2_ttf libSDL2_ttf.a "${P}/include;${P}/include/SDL2")
plume_web_lib(plume_web_sdl2_image libSDL2_image.a "${P}/include;${P}/include/SDL2")
plume_web_lib(plume_web_sdl2_mixer libSDL2_mixer.a "${P}/include;${P}/include/SDL2")
plume_web_lib(plume_web_box2d libbox2d.a ${P}/include)
plume_web_lib(plume_web_crypto libcrypto.a ${P}/include)
plume_web_lib(plume_web_deflate libdeflate.a ${P}/include)
plume_web_lib(plume_web_imgui libimgui.a "${P}/include/imgui;${P}/include/imgui/backends")
plume_web_lib(plume_web_fmt libfmt.a ${P}/include)
plume_web_lib(plume_web_xxhash libxxhash.a ${P}/include)

plume_web_interface(SDL2::SDL2 plume_web_sdl2)
plume_web_interface(SDL2_ttf::SDL2_ttf plume_web_sdl2_ttf plume_web_freetype ZLIB::ZLIB SDL2::SDL2)
plume_web_interface(SDL2_image::SDL2_image plume_web_sdl2_image plume_web_png plume_web_jpeg ZLIB::ZLIB SDL2::SDL2)
plume_web_interface(SDL2_mixer::SDL2_mixer plume_web_sdl2_mixer plume_web_vorbisfile plume_web_vorbis plume_web_ogg SDL2::SDL2)
plume_web_interface(PkgConfig::VORBISFILE plume_web_vorbisfile plume_web_vorbis plume_web_ogg)
plume_web_interface(box2d::box2d plume_web_box2d)
plume_web_interface(JPEG::JPEG plume_web_jpeg)
plume_web_interface(PNG::PNG plume_web_png ZLIB::ZLIB)
plume_web_interface(OpenSSL::Crypto plume_web_crypto)
plume_web_interface(PkgConfig::DEFLATE plume_web_deflate)
plume_web_interface(PkgConfig::IMGUI plume_web_imgui SDL2::SDL2)
plume_web_interface(PkgConfig::XXHASH plume_web_xxhash)
plume_web_interface(fmt::fmt plume_web_fmt)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${P}/include)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${P}/include)
# No libcurl and no fontconfig in a page: their rooms have browser files of their own.
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)

# The SDL_Renderer backend of Dear ImGui is in the prefix's libimgui.a.
set(IMGUI_SDLRENDERER_SOURCE)
set(IMGUI_BACKENDS_INCLUDE ${P}/include/imgui/backends)
set(PLUME_TESTS OFF)
set(PLUME_BENCH OFF)
set(PLUME_TESTS_MISSING 0 CACHE INTERNAL "")

# The site: plain files any static server hands out (./scripts/web serves it).
set(PLUME_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(PLUME_WEB_FONTS_DIR ${PROJECT_BINARY_DIR}/fonts)
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
# Standard headers the page's library lacks under their standard names.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)
add_link_options(-fexceptions)

# A program for the page: the runtime started by the page's script (web/page.js), files in
# memory with the data folder kept in IndexedDB, the browser's fetch, WebGL 2 for SDL's renderer.
function(plume_browser_program target)
  plume_warnings(${target})
  # A "$" in a setting would be eaten on the way to emcc: the list comes from a file.
  file(WRITE ${PROJECT_BINARY_DIR}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sEXPORTED_RUNTIME_METHODS=callMain,FS,stringToNewUTF8 -sFETCH=1 -lidbfs.js -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2 -sMINIFY_HTML=0
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_BINARY_DIR}/library-funcs.json"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file '*.py'"
    "SHELL:--preload-file ${PLUME_WEB_FONTS_DIR}@/fonts")
  add_dependencies(${target} plume_web_fonts)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PLUME_WEB_FONTS_DIR}/VLPGothic.ttf)
endfunction()
