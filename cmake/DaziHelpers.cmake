# Sources of a library or tool folder: every .cpp/.h below it, so adding a class
# never needs a CMake edit.
function(dazi_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# Test code is glue around the libraries it tests: without optimisation it compiles about a
# quarter faster, and the libraries under test keep the flags of the build type.
function(dazi_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# A static library of one source folder (a page, a dialog), linking the layers below it.
function(dazi_add_library name dir)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  dazi_sources(_src ${dir})
  add_library(${name} STATIC ${_src})
  dazi_use_pch(${name} gui)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# One test executable per tests/<area>/tst_*.cpp, registered with CTest, with the precompiled
# headers of PCH (coretest or test).
# Tests that use the virtual CAN bus (one TCP port per machine) add
# "// ctest: can-bus" to their source and run one at a time.
function(dazi_add_tests dir)
  cmake_parse_arguments(T "" "PCH" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(_file ${_tests})
    get_filename_component(_name ${_file} NAME_WE)
    add_executable(${_name} ${_file})
    target_link_libraries(${_name} PRIVATE ${T_LIBS} Qt5::Test)
    dazi_use_pch(${_name} ${T_PCH})
    dazi_test_code(${_name})
    add_test(NAME ${_name} COMMAND ${_name})
    file(READ ${_file} _content)
    set(_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
    if(_content MATCHES "// ctest: can-bus")
      list(APPEND _props RESOURCE_LOCK virtualcan)
    endif()
    set_tests_properties(${_name} PROPERTIES ${_props})
  endforeach()
endfunction()
