# Shared compile settings and the helpers every folder uses to declare its library and tests.

add_library(corvane_options INTERFACE)
# Texts are cut to their fixed buffers on purpose all over the core.
target_compile_options(corvane_options INTERFACE -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-format-truncation>)
if(CORVANE_WERROR)
  target_compile_options(corvane_options INTERFACE -Werror)
endif()
if(CORVANE_SANITIZE)
  target_compile_options(corvane_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(corvane_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(CORVANE_FUZZ)
  # Coverage for every library the fuzzers link; the entry points add the driver themselves.
  target_compile_options(corvane_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(CORVANE_TSAN)
  target_compile_options(corvane_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(corvane_options INTERFACE -fsanitize=thread)
endif()

# corvane_library(NAME folder_target SOURCES ... DEPS ...)
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC corvane_options ${ARG_DEPS})
endfunction()

# corvane_sanitized_test_libraries(TARGET): under the sanitizers, a test program also loads libjpeg
# at its start. GCC 12's sanitizer runtime takes a loaded library's thread-local block that malloc
# happens to place 16 bytes into a page for an old C library's header, and its leak check at exit
# then crashes reading before it. Qt's JPEG plugin loads libjpeg, which has thread-locals; loaded
# with the program, its block is part of the static one.
if(CORVANE_SANITIZE)
  find_library(corvane_jpeg_runtime NAMES libjpeg.so.62 jpeg)
endif()
function(corvane_sanitized_test_libraries target)
  if(CORVANE_SANITIZE AND corvane_jpeg_runtime)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed ${corvane_jpeg_runtime} -Wl,--pop-state)
  endif()
endfunction()

# corvane_tests(NAME test_exe SOURCES ... DEPS ...): one GoogleTest executable registered with CTest.
function(corvane_tests name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  # DISPLAY: the tests start an X display of their own (see corvane_display_test_environment).
  # DISPLAY_TESTS pattern: only the tests matching the gtest filter pattern start a display; they
  # run as one CTest test with the display's sanitizer options, the others are discovered.
  cmake_parse_arguments(ARG "DISPLAY" "DISPLAY_TESTS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # corvane_test_main fixes the clock, time zone, locale and core count every test sees.
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corvane_test_main GTest::gtest corvane_options)
  corvane_sanitized_test_libraries(${name})
  # Every test also checks that no resting engine channel was changed without being woken.
  if(ARG_DISPLAY)
    # One CTest test for the program: the sanitizer options below must reach every test of it,
    # which the discovered tests' property lists cannot carry.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "CORVANE_CHECK_RESTING=set:1;${corvane_display_asan_options}")
    return()
  endif()
  if(ARG_DISPLAY_TESTS)
    add_test(NAME ${name}_on_a_display COMMAND ${name} --gtest_filter=${ARG_DISPLAY_TESTS})
    set_tests_properties(${name}_on_a_display PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "CORVANE_CHECK_RESTING=set:1;${corvane_display_asan_options}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_DISPLAY_TESTS}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "CORVANE_CHECK_RESTING=set:1")
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "CORVANE_CHECK_RESTING=set:1")
endfunction()

# corvane_fuzzer(NAME fuzz_exe SOURCES ... DEPS ...): a libFuzzer entry point, built only with CORVANE_FUZZ.
function(corvane_fuzzer name)
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corvane_options)
endfunction()

# corvane_display_test_environment(TEST): a test under Xvfb with Mesa. Under the sanitizers the X
# keyboard library reads past a string that strict string checks reject, and Mesa's driver is
# unloaded at exit with its allocations, which LeakSanitizer then cannot name: both are left out
# for these tests only.
set(corvane_display_asan_options "ASAN_OPTIONS=string_append::strict_string_checks=0:detect_leaks=0")
function(corvane_display_test_environment test)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "${corvane_display_asan_options}")
endfunction()
