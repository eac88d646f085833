# The layer check against small trees: each case writes a few files into
# core/ (core sources and headers), ui/ (our widget headers) and platform/,
# runs the check, and expects it to pass or to fail naming the breach.
#
# cmake -DCHECK=<check-layers.cmake> -DWORK=<scratch folder> -P layer_rules_check.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
set(failures)

# layer_case(<name> <expected: PASS or a text the failure names> [<path> <content>]...)
function(layer_case name expected)
  set(root ${WORK}/${name})
  file(MAKE_DIRECTORY ${root}/core ${root}/ui ${root}/platform ${root}/library)
  # Every tree has a clean core source and a widget header of ours.
  file(WRITE ${root}/core/clean.cpp "#include \"clean.h\"\n#include <QString>\n")
  file(WRITE ${root}/core/clean.h "#include <QObject>\n")
  file(WRITE ${root}/ui/rowwidget.h "#include <QWidget>\n")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args path content)
    file(WRITE ${root}/${path} "${content}\n")
  endwhile()
  file(GLOB core ${root}/core/*.cpp)
  file(GLOB platform ${root}/platform/*)
  file(GLOB library ${root}/library/*)
  file(WRITE ${root}/input.cmake "set(CORE_SOURCES \"${core}\")
set(INCLUDE_DIRS \"${root}/core;${root}/ui\")
set(UI_HEADERS rowwidget.h)
set(PLATFORM_FILES \"${platform}\")
set(WIDGET_HEADERS \"QWidget;QDialog;QMessageBox;QApplication;QtWidgets;qwidget.h\")
set(LIBRARY_FILES \"${library}\")
set(PLAYER_HEADERS \"playerwidget.h;videoimagewindow.h\")
")
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${root}/input.cmake -DSTRICT=ON -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REPLACE "\n" " " out "${out}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: expected to pass, failed: ${out}")
    endif()
  else()
    if(result EQUAL 0)
      list(APPEND failures "${name}: expected a breach (${expected}), passed")
    elseif(NOT out MATCHES "${expected}")
      list(APPEND failures "${name}: expected '${expected}' in: ${out}")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

layer_case(clean PASS
  platform/layer.cpp "#include <QString>\n#include \"layer.h\""
  core/commented.cpp "// #include <QWidget> was here once\n#include <QtCore/QTimer>")
layer_case(qt_widget_header "task.cpp includes QWidget"
  core/task.cpp "#include <QWidget>")
layer_case(qt_widget_module_path "task.cpp includes QtWidgets/QLineEdit"
  core/task.cpp "#  include <QtWidgets/QLineEdit>")
layer_case(lower_case_header "task.cpp includes qwidget.h"
  core/task.cpp "#include \"qwidget.h\"")
layer_case(form_header "task.cpp includes ui_task.h"
  core/task.cpp "#include \"ui_task.h\"")
layer_case(our_widget_header "task.cpp includes the widget header rowwidget.h"
  core/task.cpp "#include \"rowwidget.h\"")
layer_case(through_a_core_header "helper.h includes QMessageBox"
  core/task.cpp "#include \"helper.h\""
  core/helper.h "#include \"clean.h\"\n#include <QMessageBox>")
layer_case(platform_widgets "layer.cpp includes QApplication"
  platform/layer.cpp "#include <QApplication>")
layer_case(platform_module_header "layer.h includes QtWidgets"
  platform/layer.h "#include <QtWidgets>")
layer_case(library_asks_the_shell PASS
  library/page.cpp "#include \"rowwidget.h\"\n#include <QWidget>\n// playerwidget.h is the shell's"
  library/page.h "#include \"librarymodel.h\"")
layer_case(library_reaches_the_player "page.cpp reaches the player window through playerwidget.h"
  library/page.cpp "#include <QWidget>\n#include \"playerwidget.h\"")
layer_case(library_header_reaches_the_player "row.h reaches the player window through player/videoimagewindow.h"
  library/row.h "#include \"player/videoimagewindow.h\"")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layer check cases failed:\n  ${text}")
endif()
