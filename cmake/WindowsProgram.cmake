# What a program for Windows carries besides its code: a manifest (UTF-8 as the ANSI code page,
# per-monitor DPI awareness, Common Controls 6, long paths), its icon and its version
# information, compiled into the .exe as resources.
#   quorvel_windows_program(<target> NAME <assembly name> DESCRIPTION <text> [ICON <file.ico>])
# Nothing on other systems.
function(quorvel_windows_program target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;DESCRIPTION;ICON" "")
  set(QUORVEL_RC_TARGET ${target})
  set(QUORVEL_RC_NAME ${arg_NAME})
  set(QUORVEL_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(QUORVEL_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  string(REPLACE "." "," QUORVEL_RC_VERSION_COMMAS ${QUORVEL_RC_VERSION})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(QUORVEL_RC_MANIFEST ${dir}/${target}.manifest)
  set(QUORVEL_RC_ICON_LINE "")
  if(arg_ICON)
    set(QUORVEL_RC_ICON_LINE "1 ICON \"${arg_ICON}\"")
  endif()
  set(templates ${PROJECT_SOURCE_DIR}/packaging/windows)
  configure_file(${templates}/program.manifest.in ${QUORVEL_RC_MANIFEST} @ONLY)
  configure_file(${templates}/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres reads the manifest and the icon when it compiles the script: a change to either
  # compiles it again.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${QUORVEL_RC_MANIFEST};${arg_ICON}")
endfunction()
