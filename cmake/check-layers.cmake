# The layer rules, checked on every build that touches the files concerned:
#  - no source of the window-free core library includes a widget header:
#    Qt Widgets, Qt WebKit Widgets, a form's ui_*.h, or one of our own
#    widget headers. Our headers that a core source includes are read the
#    same way, as far as they reach;
#  - no file of the platform layers includes Qt Widgets;
#  - no file of the library includes a header of the player window: the
#    library pages ask the shell to play a file (a signal it connects).
#
# cmake -DINPUT=<file> -P check-layers.cmake
# INPUT sets CORE_SOURCES (paths), INCLUDE_DIRS (our include folders),
# UI_HEADERS (file names of our widget headers), PLATFORM_FILES (paths) and
# WIDGET_HEADERS (file names of Qt's widget headers), LIBRARY_FILES (paths)
# and PLAYER_HEADERS (file names of the player window's headers). Exits with an error
# that names each breach; STRICT=OFF reports them as warnings instead.
cmake_minimum_required(VERSION 3.16)
if(NOT INPUT)
  message(FATAL_ERROR "check-layers: INPUT not set")
endif()
include(${INPUT})
if(NOT DEFINED STRICT)
  set(STRICT ON)
endif()

set(breaches)

# The includes of one file as "<name>" and "\"name\"" entries.
function(read_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(result)
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      list(APPEND result "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Whether an include (as written) names a Qt widget header or a form.
function(is_widget_include name out)
  set(widget OFF)
  get_filename_component(base "${name}" NAME)
  if(name MATCHES "^Qt(WebKit)?Widgets(/|$)" OR base MATCHES "^ui_.*\\.h$")
    set(widget ON)
  elseif(base IN_LIST WIDGET_HEADERS AND NOT name MATCHES "/")
    set(widget ON)
  endif()
  set(${out} ${widget} PARENT_SCOPE)
endfunction()

# Core: each source and the closure of our own headers it includes.
set(queue ${CORE_SOURCES})
set(seen)
while(queue)
  list(POP_FRONT queue file)
  if(file IN_LIST seen)
    continue()
  endif()
  list(APPEND seen ${file})
  get_filename_component(dir ${file} DIRECTORY)
  read_includes(${file} includes)
  foreach(entry IN LISTS includes)
    string(SUBSTRING "${entry}" 0 1 kind)
    string(SUBSTRING "${entry}" 1 -1 name)
    get_filename_component(base "${name}" NAME)
    # A quoted include found among our folders is ours: read it in turn.
    set(found)
    if(kind STREQUAL "\"")
      foreach(d ${dir} ${INCLUDE_DIRS})
        if(EXISTS ${d}/${name} AND NOT IS_DIRECTORY ${d}/${name})
          get_filename_component(found ${d}/${name} REALPATH)
          break()
        endif()
      endforeach()
    endif()
    if(found)
      if(base IN_LIST UI_HEADERS)
        list(APPEND breaches "core: ${file} includes the widget header ${name}")
      else()
        list(APPEND queue ${found})
      endif()
      continue()
    endif()
    is_widget_include("${name}" widget)
    if(widget)
      list(APPEND breaches "core: ${file} includes ${name}")
    endif()
  endforeach()
endwhile()

# Platform layers: no Qt Widgets at all.
foreach(file IN LISTS PLATFORM_FILES)
  read_includes(${file} includes)
  foreach(entry IN LISTS includes)
    string(SUBSTRING "${entry}" 1 -1 name)
    is_widget_include("${name}" widget)
    if(widget)
      list(APPEND breaches "platform: ${file} includes ${name}")
    endif()
  endforeach()
endforeach()

# The library: no way to the player window but through the shell.
foreach(file IN LISTS LIBRARY_FILES)
  read_includes(${file} includes)
  foreach(entry IN LISTS includes)
    string(SUBSTRING "${entry}" 1 -1 name)
    get_filename_component(base "${name}" NAME)
    if(base IN_LIST PLAYER_HEADERS)
      list(APPEND breaches "library: ${file} reaches the player window through ${name}")
    endif()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " text)
  if(STRICT)
    message(FATAL_ERROR "Layer rules broken:\n  ${text}")
  else()
    message(WARNING "Layer rules broken:\n  ${text}")
  endif()
endif()
