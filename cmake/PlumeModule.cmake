# plume_module(NAME target [DEPS libs...] [TEST_DEPS libs...] [EXTRA_SOURCES files...])
# A module is one folder: every *.cpp except *_test.cpp builds the library, every *_test.cpp joins
# the module's test executable (NAME_tests), which ctest runs. Modules under engine/ and lib/ are
# also the installed package (plume_package_module below, cmake/ZelkPackage.cmake).
include(GNUInstallDirs)

function(plume_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(PLUME_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A test executable's own sources are compiled at -O1 in the optimised presets: the code under
# test (the libraries) keeps the preset's level, and optimising test code harder only costs
# build time (test sources are close to half of a cold build).
function(plume_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
endfunction()

function(plume_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(f ${all_sources})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${f})
    elseif(f MATCHES "/main\\.cpp$")
      # an executable's entry point, built by the folder's own add_executable
    else()
      list(APPEND lib_sources ${f})
    endif()
  endforeach()
  list(APPEND lib_sources ${M_EXTRA_SOURCES})
  # The browser build takes a folder's browser/ files: browser/NAME.cpp stands in for NAME.cpp
  # (or adds to the folder when there is none).
  if(PLUME_PLATFORM STREQUAL "browser")
    file(GLOB browser_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/browser/*.cpp)
    foreach(f ${browser_sources})
      get_filename_component(name ${f} NAME)
      if(name STREQUAL "main.cpp" OR name MATCHES "_test\\.cpp$")
        continue()
      endif()
      list(REMOVE_ITEM lib_sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
      list(APPEND lib_sources ${f})
    endforeach()
  endif()
  if(lib_sources)
    add_library(${M_NAME} STATIC ${lib_sources})
    target_include_directories(${M_NAME} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
    target_compile_features(${M_NAME} PUBLIC cxx_std_20)
    plume_warnings(${M_NAME})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
    target_compile_features(${M_NAME} INTERFACE cxx_std_20)
  endif()
  plume_package_module(${M_NAME})
  if(PLUME_TESTS AND test_sources)
    add_executable(${M_NAME}_tests ${test_sources})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_TEST_DEPS} test_main GTest::gmock)
    if(lib_sources)
      plume_link_whole(${M_NAME}_tests ${M_NAME})
    else()
      target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME})
    endif()
    plume_warnings(${M_NAME}_tests)
    plume_test_code(${M_NAME}_tests)
    add_test(NAME ${M_NAME} COMMAND ${M_NAME}_tests)
    plume_guarded_test(${M_NAME})
    set_tests_properties(${M_NAME} PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;PLUME_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      TIMEOUT 600)
  endif()
endfunction()

# Links the libraries whole into an executable, so that the type and start-up registrations in
# their object files are kept even when nothing else refers to those files.
function(plume_link_whole target)
  set(files)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND files $<TARGET_FILE:${lib}>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive ${ARGN})
endfunction()

# Every test runs between the snapshot and the check of the user's own data folders (tests/CMakeLists.txt),
# so a test that writes there fails the suite. Call it beside each add_test.
function(plume_guarded_test name)
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED real_data_folder)
endfunction()

# A module of the engine or of Zelk installs its library, its headers (under include/zelk/, keeping
# the tree's paths) and its target, exported as Zelk::NAME. Test-only headers (a name with "Test",
# or a GoogleTest include) stay out. Other folders (game, sdk, tools) are not part of the package.
function(plume_package_module target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "^(engine|lib)(/|$)")
    return()
  endif()
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zelk>)
  install(TARGETS ${target} EXPORT ZelkTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(public)
  foreach(h ${headers})
    get_filename_component(name ${h} NAME)
    file(STRINGS ${h} gtest REGEX "#include <g(test|mock)/")
    if(NOT name MATCHES "Test" AND NOT gtest)
      list(APPEND public ${h})
    endif()
  endforeach()
  install(FILES ${public} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelk/${folder})
  set_property(GLOBAL APPEND PROPERTY ZELK_PACKAGE_MODULES ${target})
endfunction()

# plume_tool(TARGET): a program of the tree (the game, a tool): built into build/<preset>/bin/ and
# installed into bin/, beside share/plume/ where it finds its assets (Engine::InstallLayout).
function(plume_tool target)
  plume_warnings(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
