# dt_add_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per folder; headers are included from the repository root
# ("platform/engine/GameObject.h").
function(dt_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# dt_add_test(NAME SOURCES ... [DEPS ...])
# A GoogleTest program whose cases CTest lists one by one. Its main
# (tests/support) resets every registered static before and after each test.
function(dt_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dt_test_support GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null")
endfunction()

# dt_exclude_from_unity(SOURCES path... TARGETS name...)
# Keeps sources (paths from the root) or whole targets out of unity batches. A
# source's property is set in the folder whose CMakeLists.txt lists it: the
# nearest one above the file.
function(dt_exclude_from_unity)
  cmake_parse_arguments(ARG "" "" "SOURCES;TARGETS" ${ARGN})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(dir ${PROJECT_SOURCE_DIR}/${source} DIRECTORY)
    while(NOT EXISTS ${dir}/CMakeLists.txt AND NOT dir STREQUAL PROJECT_SOURCE_DIR)
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} DIRECTORY ${dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  foreach(target IN LISTS ARG_TARGETS)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()
