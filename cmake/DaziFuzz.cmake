# The fuzzing build: every library instrumented for libFuzzer with ASan and UBSan; the fuzz
# targets themselves link libFuzzer's driver (fuzz/CMakeLists.txt). Any sanitizer report ends
# the run, so a replayed corpus fails on the first fault.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "DAZI_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(DAZI_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${DAZI_SANITIZERS} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=${DAZI_SANITIZERS})
