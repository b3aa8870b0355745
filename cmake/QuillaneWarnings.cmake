# AddressSanitizer and UndefinedBehaviorSanitizer on our own code only (scripts/test-sanitizers.sh
# builds with it in a directory of its own). Fetched sources stay as they are: the sanitizers'
# run time still watches every allocation and copy they make through our code.
option(QUILLANE_SANITIZE "Build our own code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(QUILLANE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Warnings for our own code; -Werror only here, never on vendored or fetched sources.
function(quillane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    -Werror)
  if(QUILLANE_SANITIZE)
    # GCC's flow analysis misreads libstdc++ under the sanitizers' instrumentation.
    target_compile_options(${target} PRIVATE ${QUILLANE_SANITIZE_FLAGS} -Wno-maybe-uninitialized)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY" OR _type STREQUAL "OBJECT_LIBRARY")
      target_link_options(${target} INTERFACE ${QUILLANE_SANITIZE_FLAGS})
    else()
      target_link_options(${target} PRIVATE ${QUILLANE_SANITIZE_FLAGS})
    endif()
  endif()
endfunction()

# A GoogleTest executable registered with CTest, one test per case.
function(quillane_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quillane_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gtest)
endfunction()
