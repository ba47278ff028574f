# Fails when a file of the layers below the window includes the window's or the program's code, or any Qt
# header: those layers are plain C++ so that they build and are tested without Qt, and on any platform.
#   cmake -DROOT=<source folder> -P check-layers.cmake
# Each folder named in LAYERS (by default engine, commands and photo_date) is read with every subfolder.
if(NOT ROOT)
    message(FATAL_ERROR "check-layers.cmake needs -DROOT=<source folder>")
endif()
if(NOT LAYERS)
    set(LAYERS engine commands photo_date)
endif()

set(found "")
foreach(layer IN LISTS LAYERS)
    file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp"
        "${ROOT}/${layer}/*.cc")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
            # The window and the program, also reached through a relative path; a Qt module or class header
            # (<QString>, <QtCore/qglobal.h>) or one of Qt's lower-case headers (<qglobal.h>).
            if(included MATCHES "(^|/)(ui|app)/" OR included MATCHES "^Q[A-Za-z]"
                    OR included MATCHES "^q[a-z0-9_]*\\.h$")
                file(RELATIVE_PATH shown "${ROOT}" "${source}")
                string(STRIP "${line}" line)
                string(APPEND found "\n  ${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(found)
    message(FATAL_ERROR "These files below the window include the window, the program or Qt:${found}")
endif()
message("${LAYERS}: no include of ui/, app/ or Qt")
