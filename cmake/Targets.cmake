# How a folder becomes a target.

set(TARVELIN_CORE_HEADERS
    <algorithm> <array> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <ranges> <set> <span>
    <string> <unordered_map> <unordered_set> <variant> <vector> <fmt/format.h> <tl/expected.hpp> <tsl/ordered_map.h>)
set(TARVELIN_QT_HEADERS
    <QAbstractButton> <QApplication> <QBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPlainTextEdit>
    <QPointer> <QTimer> <QWidget>)

# A target that only precompiles HEADERS, for other targets to reuse.
function(tarvelin_precompiled name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    # The libraries list this file as a source of their own as well, and the Qt code generator warns of an empty one.
    file(CONFIGURE OUTPUT ${name}.cpp CONTENT "// Only the precompiled headers are built from here.\n")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE fmt::fmt ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${TARVELIN_CORE_HEADERS} ${ARG_HEADERS})
endfunction()

tarvelin_precompiled(pch_core)
tarvelin_precompiled(pch_qt HEADERS ${TARVELIN_QT_HEADERS} LINKS Qt6::Widgets)

# The sources in and below a folder. A program's main.cpp belongs to no library.
function(tarvelin_sources out folder)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The library tarvelin_<name>, made of one folder. USES names other layers, LINKS outside libraries.
function(tarvelin_library name folder)
    cmake_parse_arguments(ARG "QT" "" "USES;LINKS" ${ARGN})
    set(target tarvelin_${name})
    tarvelin_sources(sources ${folder})
    list(TRANSFORM ARG_USES PREPEND tarvelin_)

    add_library(${target} STATIC ${sources} ${PROJECT_BINARY_DIR}/pch_core.cpp)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_USES} ${ARG_LINKS})
    if(ARG_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
        target_precompile_headers(${target} REUSE_FROM pch_qt)
    else()
        target_precompile_headers(${target} REUSE_FROM pch_core)
    endif()
endfunction()

# Makes a text file available to a target as a raw string literal: #include "<file name>.inc".
function(tarvelin_embed_text target file)
    cmake_path(GET file FILENAME name)
    file(READ ${file} text)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/embedded/${target})
    file(CONFIGURE OUTPUT ${folder}/${name}.inc CONTENT "R\"embedded(@text@)embedded\"\n" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
