# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers for the tests. Every test parses the test library's
# module header (all of Qt Core) and the widget tests Qt's widget headers too:
# about 7 to 10 s of compiling per test file with gcc, against 2 to 3 s with
# the header precompiled once. (The program's own files include only what they
# use; there, loading a precompiled header of that size costs as much as it
# saves.)
#
# A precompiled header serves only files compiled with the same macros, and
# the macros come from the Qt modules a target links; so the tests come in
# families by what they link, and each family has one holder target whose
# header the others reuse. Configure with -DLUMARIS_PCH=OFF to check that
# every test still includes what it uses.
option(LUMARIS_PCH "Precompile the headers the tests share" ON)

set(lumaris_pch_std <algorithm> <cmath> <functional> <memory> <optional> <vector>)

# lumaris_pch_family(NAME LIBRARIES... HEADERS...): a holder target for the
# family NAME, linked like its members, precompiling the given headers.
function(lumaris_pch_family name)
  cmake_parse_arguments(arg "" "" "LIBRARIES;HEADERS" ${ARGN})
  if(NOT LUMARIS_PCH)
    return()
  endif()
  set(holder lumaris_pch_${name})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Holds the precompiled header of its family.\n")
  endif()
  add_library(${holder} OBJECT ${source})
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${holder} PRIVATE ${arg_LIBRARIES})
  target_precompile_headers(${holder} PRIVATE ${arg_HEADERS})
  # The header serves files compiled with the same options.
  target_compile_options(${holder} PRIVATE ${LUMARIS_TEST_OPTIONS})
endfunction()

# lumaris_use_pch(TARGET FAMILY): TARGET compiles with FAMILY's header.
function(lumaris_use_pch target family)
  if(LUMARIS_PCH)
    target_precompile_headers(${target} REUSE_FROM lumaris_pch_${family})
  endif()
endfunction()

# clang loads a precompiled header lazily, so there the program's own
# libraries gain from one too, even in their files that include little.
function(lumaris_library_pch)
  if(LUMARIS_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(lumaris_core PRIVATE ${lumaris_pch_std} <QtCore/QtCore>)
    target_precompile_headers(lumaris_app PRIVATE ${lumaris_pch_std} <QtCore/QtCore>
                              <QtGui/QtGui> <QtWidgets/QtWidgets> <qcustomplot.h>)
  endif()
endfunction()
