# The installed package (docs/PACKAGE.md): `cmake --install build/release --prefix P` gives
#   P/lib/                    the static libraries of every engine and Zelk module
#   P/include/zelk/           their headers, under the tree's own paths (engine/..., lib/...)
#   P/lib/cmake/Zelk/         find_package(Zelk 1.0 CONFIG): Zelk::zelk, Zelk::engine, Zelk::<module>
#   P/lib/pkgconfig/zelk.pc   pkg-config --cflags --libs --static zelk
#   P/share/zelk/resources/   Zelk's default configuration assets
#   P/bin/, P/share/plume/    the game, the tools and the game's assets (plume_tool)
# Included once every module is declared: modules register themselves in plume_package_module.
include(CMakePackageConfigHelpers)

set(ZELK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zelk)
set(ZELK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zelk)

# How a consumer finds each outside dependency again: target, CMake package, pkg-config module.
# A module that links something not listed here stops the configuration, so the package never
# ships a target its consumers cannot resolve.
set(zelk_known_dependencies
  "SDL2::SDL2|SDL2|sdl2"
  "SDL2_ttf::SDL2_ttf|SDL2_ttf|SDL2_ttf"
  "SDL2_mixer::SDL2_mixer|SDL2_mixer|SDL2_mixer"
  "SDL2_image::SDL2_image|SDL2_image|SDL2_image"
  "JPEG::JPEG|JPEG|libjpeg"
  "box2d::box2d|box2d|box2d"
  "nlohmann_json::nlohmann_json|nlohmann_json|nlohmann_json"
  "fmt::fmt|fmt|fmt"
  "CLI11::CLI11|CLI11|CLI11"
  "CURL::libcurl|CURL|libcurl"
  "OpenSSL::Crypto|OpenSSL|libcrypto"
  "OpenSSL::SSL|OpenSSL|libssl"
  "ZLIB::ZLIB|ZLIB|zlib"
  "Threads::Threads|Threads|")

function(zelk_package)
  get_property(modules GLOBAL PROPERTY ZELK_PACKAGE_MODULES)
  set(zelk_modules)
  set(static_modules)
  set(include_dirs)
  set(dependencies)
  foreach(m ${modules})
    if(m MATCHES "^zelk_")
      list(APPEND zelk_modules ${m})
    endif()
    get_target_property(type ${m} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND static_modules ${m})
    endif()
    get_target_property(libs ${m} INTERFACE_LINK_LIBRARIES)
    foreach(lib ${libs})
      if(lib MATCHES "^[A-Za-z0-9_]+::[A-Za-z0-9_]+$")
        list(APPEND dependencies ${lib})
      elseif(lib AND NOT TARGET ${lib})
        message(FATAL_ERROR "Zelk package: module ${m} links '${lib}', which a consumer cannot find")
      endif()
    endforeach()
    get_target_property(dirs ${m} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      if(IS_ABSOLUTE "${dir}" AND NOT dir MATCHES "\\$<")
        list(APPEND include_dirs ${dir})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dependencies)
  list(REMOVE_DUPLICATES include_dirs)

  # Zelk::zelk is every Zelk module with the whole engine; Zelk::engine the engine alone.
  add_library(zelk INTERFACE)
  target_link_libraries(zelk INTERFACE ${zelk_modules} engine)
  install(TARGETS engine zelk EXPORT ZelkTargets)
  install(EXPORT ZelkTargets NAMESPACE Zelk:: DESTINATION ${ZELK_CMAKE_DIR})

  set(find_lines)
  set(pc_modules)
  set(pc_extra_libs)
  foreach(dep ${dependencies})
    if(dep MATCHES "^PkgConfig::(.+)$")
      set(prefix ${CMAKE_MATCH_1})
      set(module ${${prefix}_MODULE_NAME})
      string(APPEND find_lines "zelk_find_pkg_config(${prefix} ${module})\n")
      list(APPEND pc_modules ${module})
      continue()
    endif()
    set(found FALSE)
    foreach(entry ${zelk_known_dependencies})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 target)
      if(target STREQUAL dep)
        list(GET fields 1 package)
        list(LENGTH fields n)
        string(APPEND find_lines "find_dependency(${package})\n")
        if(n GREATER 2)
          list(GET fields 2 module)
          if(module)
            list(APPEND pc_modules ${module})
          endif()
        endif()
        if(dep STREQUAL "Threads::Threads")
          list(APPEND pc_extra_libs -pthread)
        endif()
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "Zelk package: add how a consumer finds '${dep}' to cmake/ZelkPackage.cmake")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES find_lines)

  set(ZELK_FIND_DEPENDENCIES "${find_lines}")
  set(ZELK_STATIC_MODULES "${static_modules}")
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZelkConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/ZelkConfig.cmake
    INSTALL_DESTINATION ${ZELK_CMAKE_DIR}
    PATH_VARS ZELK_DATA_DIR CMAKE_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ZelkConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/ZelkConfig.cmake ${PROJECT_BINARY_DIR}/package/ZelkConfigVersion.cmake
    DESTINATION ${ZELK_CMAKE_DIR})

  # pkg-config: the outside libraries go in as their shared-library flags, not as Requires, since
  # --static would then ask for static archives of every library they use in turn.
  list(REMOVE_DUPLICATES pc_modules)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --cflags ${pc_modules}
    OUTPUT_VARIABLE dep_cflags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc1)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --libs ${pc_modules}
    OUTPUT_VARIABLE dep_libs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc2)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "Zelk package: pkg-config cannot describe ${pc_modules}")
  endif()
  set(cflags "-I\${includedir}")
  foreach(dir ${include_dirs})
    string(APPEND cflags " -I${dir}")
  endforeach()
  string(APPEND cflags " ${dep_cflags}")
  set(libs "-L\${libdir} -Wl,--whole-archive")
  foreach(m ${static_modules})
    string(APPEND libs " -l${m}")
  endforeach()
  string(APPEND libs " -Wl,--no-whole-archive")
  list(JOIN pc_extra_libs " " extra)
  file(RELATIVE_PATH up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(ZELK_PC_PREFIX "\${pcfiledir}/${up}")
  set(ZELK_PC_CFLAGS "${cflags}")
  set(ZELK_PC_LIBS "${libs}")
  set(ZELK_PC_LIBS_PRIVATE "${dep_libs} ${extra}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zelk.pc.in ${PROJECT_BINARY_DIR}/package/zelk.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/zelk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/resources DESTINATION ${ZELK_DATA_DIR})
endfunction()
zelk_package()

# The game's assets: share/plume/ beside bin/, in the build tree (a link to the sources) as in an
# installed tree, so a program finds them the same way in both (Engine::InstallLayout).
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/plume SYMBOLIC)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/plume
  PATTERN "*.py" EXCLUDE)
