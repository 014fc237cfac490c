# Precompiled headers. Most of a clean build went into parsing the same Qt headers again in every
# file (4 of a page test's 11 s). Each layer gets one header set, compiled once by a small donor
# target and reused by every target of that layer; the sets nest (core in gui, gui in test) and
# hold only what the layer may include, so a missing include still fails in the layer's own code.
option(DAZI_PCH "Precompile the Qt headers each layer shares" ON)

set(_core_headers <QObject> <QString> <QByteArray> <QStringList> <QCoreApplication> <QFile>
  <QMap> <QVector> <QTimer> <QDateTime> <QVariant> <QJsonObject> <QThread> <functional>
  <memory> <vector>)
# qcustomplot.h brings the whole of Qt Gui, Widgets and Print Support with it.
set(_gui_headers ${_core_headers} <qcustomplot.h>)
set(_test_headers <QtTest> <QTemporaryDir> <QSignalSpy>)

# QtTest's headers look at which Qt modules a target links (QT_WIDGETS_LIB and the like): a test
# links the modules of its donor, or its compiler rejects the header set and parses as before.
function(_dazi_pch_donor layer)
  cmake_parse_arguments(P "TEST_CODE" "" "HEADERS;LIBS" ${ARGN})
  add_library(dazi_pch_${layer} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch_donor.cpp)
  target_link_libraries(dazi_pch_${layer} PRIVATE ${P_LIBS})
  target_precompile_headers(dazi_pch_${layer} PRIVATE ${P_HEADERS})
  set_target_properties(dazi_pch_${layer} PROPERTIES AUTOMOC OFF)
  # A header set serves only files compiled with the same optimisation.
  if(P_TEST_CODE)
    dazi_test_code(dazi_pch_${layer})
  endif()
endfunction()

if(DAZI_PCH)
  _dazi_pch_donor(core HEADERS ${_core_headers} LIBS Qt5::Core)
  _dazi_pch_donor(gui HEADERS ${_gui_headers} LIBS Qt5::Widgets QCustomPlot::QCustomPlot)
  _dazi_pch_donor(coretest TEST_CODE HEADERS ${_core_headers} ${_test_headers} LIBS Qt5::Core Qt5::Test)
  _dazi_pch_donor(test TEST_CODE HEADERS ${_gui_headers} ${_test_headers}
    LIBS Qt5::Widgets QCustomPlot::QCustomPlot Qt5::Network Qt5::Test)
endif()

# Gives target the precompiled headers of a layer: core, gui, coretest or test.
# The file that compiles a target's moc output goes without: it includes few headers, and loading
# a set costs more than it saves there (3 s against 0.05 s for a test's).
function(dazi_use_pch target layer)
  if(DAZI_PCH)
    target_precompile_headers(${target} REUSE_FROM dazi_pch_${layer})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    # ccache caches a file that uses a precompiled header only when it sees the header's text.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
endfunction()
