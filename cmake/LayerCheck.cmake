# Refuses an include that goes against the layers (run by the build before any library):
#   logic (core/, invoicing/, reporting/ outside ui/): no widgets, no print support, no window
#     headers (ui/, ui_*.h), nothing of app/;
#   core/ (logic and windows): nothing of invoicing/ or reporting/;
#   core/'s logic folders stand in this order, each using only the ones below it:
#     base; db; platform; report, settings; routines; models; registers, backup, maintenance;
#   every folder of core/ but ui/ has a rank in that order;
#   invoicing/ (logic and windows): nothing of reporting/ (reporting may use invoicing, not the
#     other way round; the program joins them at start);
#   an include names its file from the top of the tree (or tests/..., bench/...), never with ../;
#   windows of a subsystem: no other subsystem's windows except core/ui, nothing of app/;
#   tests/<folder> follow the rules of <folder>; only tests/app and tests/*/ui may use windows;
#     a test's include of tests/<folder>/... counts as one of <folder>/....
# An include is judged by the file the compiler takes for it: a quoted name is looked for in the
# including file's own folder first ("ui/X.h" in invoicing/ is invoicing/ui/X.h), then along the
# include path, where Qt's headers are also reached by their full path (<qt6/QtWidgets/QWidget>).
# A name found nowhere (a generated form header) is judged as written.
# And, in the program's own code (app/ too): a caught error reaches the user through
# platform::showError, never as its message or errorText handed to a box by hand.
cmake_minimum_required(VERSION 3.25)
# Called with -DSOURCE_DIR=... -DWIDGET_HEADER_DIRS=<dir|dir> -DINCLUDE_DIRS=<dir|dir> -DSTAMP=<file>;
# INCLUDE_DIRS: the include path beyond the program's own folders (Qt, the libraries, the system).

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
     ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp
     ${SOURCE_DIR}/invoicing/*.h ${SOURCE_DIR}/invoicing/*.cpp
     ${SOURCE_DIR}/reporting/*.h ${SOURCE_DIR}/reporting/*.cpp
     ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)

# Every public header name of QtWidgets and QtPrintSupport ("QWidget", "qdialog.h", ...), and
# their folders as the file system names them.
set(widget_headers "")
set(widget_dirs "")
string(REPLACE "|" ";" WIDGET_HEADER_DIRS "${WIDGET_HEADER_DIRS}")
foreach(dir ${WIDGET_HEADER_DIRS})
  file(GLOB names RELATIVE ${dir} ${dir}/*)
  list(APPEND widget_headers ${names})
  file(REAL_PATH ${dir} real)
  list(APPEND widget_dirs ${real})
endforeach()

# The include path of each kind of file: the top of the tree for all (the libraries' include
# folder), the fixtures' folders for the tests, bench/ for the benchmarks; then the rest.
string(REPLACE "|" ";" INCLUDE_DIRS "${INCLUDE_DIRS}")
file(REAL_PATH ${SOURCE_DIR} source_real)
set(search_program ${SOURCE_DIR} ${INCLUDE_DIRS})
set(search_tests ${SOURCE_DIR} ${SOURCE_DIR}/tests/support ${SOURCE_DIR}/tests/support/ui ${INCLUDE_DIRS})
set(search_bench ${SOURCE_DIR} ${SOURCE_DIR}/bench ${INCLUDE_DIRS})

# The file the compiler takes for an include found along a search path: its real path, or empty.
# Remembered per path and name, since most names are included many times over.
function(find_along search written out)
  string(MAKE_C_IDENTIFIER "${search}_${written}" key)
  if(DEFINED found_${key})
    set(${out} "${found_${key}}" PARENT_SCOPE)
    return()
  endif()
  set(found "")
  foreach(dir ${search_${search}})
    if(EXISTS "${dir}/${written}" AND NOT IS_DIRECTORY "${dir}/${written}")
      file(REAL_PATH "${dir}/${written}" found)
      break()
    endif()
  endforeach()
  set(found_${key} "${found}" PARENT_SCOPE)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The rank of each logic folder of core/ (a folder uses only lower ranks, and itself).
set(core_rank_base 0)
set(core_rank_db 1)
set(core_rank_platform 2)
set(core_rank_report 3)
set(core_rank_settings 3)
set(core_rank_routines 4)
set(core_rank_models 5)
set(core_rank_registers 6)
set(core_rank_backup 6)
set(core_rank_maintenance 6)

set(errors "")
foreach(rel ${files})
  if(rel MATCHES "^core/([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
    if(NOT folder STREQUAL "ui" AND NOT DEFINED core_rank_${folder})
      string(APPEND errors "${rel}: core/${folder}/ has no rank (add it to the order in LayerCheck.cmake)\n")
    endif()
  endif()
  string(REGEX MATCH "^([a-z]+)/" _ ${rel})
  set(top ${CMAKE_MATCH_1})
  if(NOT top STREQUAL "tests" AND NOT top STREQUAL "bench")
    file(READ ${SOURCE_DIR}/${rel} content)
    string(REGEX MATCH "dialogs\\(\\)\\.(error|warning|message)\\([^;{}]*([A-Za-z0-9_)]\\.message\\(\\)|errorText\\()"
           by_hand "${content}")
    if(by_hand)
      string(APPEND errors "${rel}: a caught error shown by hand: platform::showError(e, sentence) shows it\n")
    endif()
  endif()
  if(top STREQUAL "app")
    continue()
  endif()
  set(path ${rel})
  if(top STREQUAL "tests" OR top STREQUAL "bench")
    # A test or benchmark takes the rules of the folder it mirrors; support/ is the logic's.
    string(REGEX REPLACE "^(tests|bench)/" "" path ${rel})
    if(path MATCHES "^(app|support/ui)/" OR path MATCHES "^[a-z]+_bench\\.cpp$")
      continue()
    endif()
  endif()
  string(REGEX MATCH "^([a-z]+)/" _ ${path})
  set(sub ${CMAKE_MATCH_1})
  set(window OFF)
  if(path MATCHES "^[a-z]+/(.*/)?ui/")
    set(window ON)
  endif()
  set(search program)
  if(top STREQUAL "tests" OR top STREQUAL "bench")
    set(search ${top})
  endif()
  get_filename_component(own_dir ${SOURCE_DIR}/${rel} DIRECTORY)

  file(STRINGS ${SOURCE_DIR}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX MATCH "([<\"])([^>\"]+)[>\"]" _ "${line}")
    set(written ${CMAKE_MATCH_2})
    set(found "")
    if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS "${own_dir}/${written}" AND NOT IS_DIRECTORY "${own_dir}/${written}")
      file(REAL_PATH "${own_dir}/${written}" found)
    else()
      find_along(${search} "${written}" found)
    endif()
    # What the include is: a file of the tree by its path from the top, a header of QtWidgets or
    # QtPrintSupport wherever it was reached from, or else the name as written.
    set(name "${written}")
    set(widget OFF)
    if(found)
      string(FIND "${found}" "${source_real}/" at)
      if(at EQUAL 0)
        file(RELATIVE_PATH name ${source_real} ${found})
      else()
        foreach(dir ${widget_dirs})
          string(FIND "${found}" "${dir}/" at)
          if(at EQUAL 0)
            set(widget ON)
          endif()
        endforeach()
      endif()
    elseif(written MATCHES "(^|/)Qt(Widgets|PrintSupport)/" OR written IN_LIST widget_headers)
      set(widget ON)
    endif()
    string(REGEX REPLACE "^(tests|bench)/" "" inc "${name}")
    set(why "")
    if(written MATCHES "(^|/)\\.\\.(/|$)")
      set(why "name the file from the top of the tree, not with ../")
    elseif(inc MATCHES "^app/")
      set(why "nothing below app/ includes app/")
    elseif(sub STREQUAL "core" AND inc MATCHES "^(invoicing|reporting)/")
      set(why "core/ is the lowest subsystem")
    elseif(NOT window AND inc MATCHES "^[a-z]+/(.*/)?ui/")
      set(why "logic does not include windows")
    elseif(NOT window AND inc MATCHES "^ui_")
      set(why "logic does not include forms")
    elseif(NOT window AND widget)
      set(why "logic does not use QtWidgets or QtPrintSupport")
    elseif(sub STREQUAL "invoicing" AND inc MATCHES "^reporting/")
      set(why "invoicing does not use reporting")
    elseif(NOT window AND path MATCHES "^core/([a-z]+)/" AND inc MATCHES "^core/([a-z]+)/")
      string(REGEX MATCH "^core/([a-z]+)/" _ ${path})
      set(from ${CMAKE_MATCH_1})
      string(REGEX MATCH "^core/([a-z]+)/" _ ${inc})
      set(to ${CMAKE_MATCH_1})
      if(NOT from STREQUAL to AND DEFINED core_rank_${from} AND DEFINED core_rank_${to}
         AND NOT core_rank_${to} LESS core_rank_${from})
        set(why "core/${from} stands below core/${to} (see the order at the top of LayerCheck.cmake)")
      endif()
    elseif(window AND inc MATCHES "^([a-z]+)/(.*/)?ui/" AND NOT inc MATCHES "^(core|support)/ui/"
           AND NOT inc MATCHES "^${sub}/")
      set(why "a window library uses only its own windows and core/ui")
    endif()
    if(why)
      if(NOT name STREQUAL written)
        set(why "that is ${name}; ${why}")
      endif()
      string(APPEND errors "${rel}: #include ${written}: ${why}\n")
    endif()
  endforeach()
endforeach()

if(NOT widget_headers)
  message(FATAL_ERROR "No QtWidgets headers found in '${WIDGET_HEADER_DIRS}'")
endif()
if(errors)
  message(FATAL_ERROR "Against the layers:\n${errors}")
endif()
file(TOUCH ${STAMP})
