# The packages for Windows users, made in the build folder by the target windows-packages (or
# windows-zip and windows-installer alone):
#   quorvel-VERSION-win64.zip        one folder, quorvel-VERSION-win64\, to unpack anywhere
#   quorvel-VERSION-win64-setup.exe  an installer for the user alone, without administrator
#                                    rights (NSIS, installer.nsi)
# Both hold the same files, staged once in packaging/quorvel-VERSION-win64/ by stage.cmake from
# the one list made here: the programs of this build, the DLLs they import, the Qt plugins they
# load, the licence, the notices of the software of others in the package and a README. The
# programs and DLLs are stripped; the text files have CR LF line ends, so that every Windows
# editor shows their lines.
#
# The notices name the sources that Qt and muparser were built from, and how: ./test --windows
# passes them from scripts/windows-libraries.sh (quorvel_windows_source_options).
set(QUORVEL_QT_WINDOWS_SOURCE "" CACHE STRING
    "Debian's source package and version that Qt for Windows is built from, e.g. 'qt6-base 6.4.2+dfsg-10'")
set(QUORVEL_QT_WINDOWS_OPTIONS "" CACHE STRING "The CMake options Qt for Windows is built with")
set(QUORVEL_MUPARSER_WINDOWS_SOURCE "" CACHE STRING
    "Debian's source package and version that muparser for Windows is built from")
set(QUORVEL_MUPARSER_WINDOWS_OPTIONS "" CACHE STRING "The CMake options muparser for Windows is built with")

set(package quorvel-${PROJECT_VERSION}-win64)
set(stage ${CMAKE_CURRENT_BINARY_DIR}/${package})
set(windows ${CMAKE_CURRENT_SOURCE_DIR}/windows)

# The programs: the roster too where this build makes it.
set(programs)
foreach(program quorvel-unit-editor quorvel-roster quorvel-arm)
  if(TARGET ${program})
    list(APPEND programs ${program})
  endif()
endforeach()
set(qt_programs ${programs})
list(REMOVE_ITEM qt_programs quorvel-arm)

# The text files.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)

# The notices: the template with the names of this package's programs, the sources and options
# the libraries were built from, muparser's part where the roster is in, and the texts of the
# LGPL and the GPL, version 3 (Debian's copies, which every Debian system has). Placeholders are
# replaced one by one, not by configure_file, so that the licence texts stay as they are. Where
# the build was not told the sources, `missing` says so and no notices are written: the packages
# are then refused when they are made, and the rest of the build goes on.
function(quorvel_windows_notices output missing)
  set(${missing} "" PARENT_SCOPE)
  foreach(template THIRD-PARTY-NOTICES.txt.in THIRD-PARTY-NOTICES-muparser.txt.in)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows}/${template})
  endforeach()
  file(READ ${windows}/THIRD-PARTY-NOTICES.txt.in text)
  if(quorvel-roster IN_LIST programs)
    file(READ ${windows}/THIRD-PARTY-NOTICES-muparser.txt.in muparser)
    set(muparser_line "  libmuparser.dll                            muparser, under the BSD 2-clause licence\n")
  else()
    set(muparser "")
    set(muparser_line "")
  endif()
  string(REPLACE "@MUPARSER_SECTION@" "${muparser}" text "${text}")
  string(REPLACE "@MUPARSER_LINE@\n" "${muparser_line}\n" text "${text}")

  set(names ${programs})
  list(TRANSFORM names APPEND .exe)
  list(POP_BACK names last)
  list(JOIN names ", " names)
  if(names)
    set(names "${names} and ${last}")
  else()
    set(names ${last})
  endif()
  string(REPLACE "@PROGRAMS@" "${names}" text "${text}")
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
  string(REPLACE "@QT_VERSION@" "${Qt6Core_VERSION}" text "${text}")
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
  string(REPLACE "@GCC_MAJOR@" "${gcc_major}" text "${text}")

  set(libraries QT)
  if(quorvel-roster IN_LIST programs)
    list(APPEND libraries MUPARSER)
  endif()
  foreach(library IN LISTS libraries)
    # "NAME VERSION" and the options; without them the package cannot say where its libraries
    # come from.
    if(NOT QUORVEL_${library}_WINDOWS_SOURCE MATCHES "^([a-z0-9.+-]+) ([A-Za-z0-9.+:~-]+)$"
       OR NOT QUORVEL_${library}_WINDOWS_OPTIONS)
      set(${missing} "The Windows packages need QUORVEL_${library}_WINDOWS_SOURCE (the Debian source package and version it is built from) and QUORVEL_${library}_WINDOWS_OPTIONS: ./test --windows sets them from scripts/windows-libraries.sh" PARENT_SCOPE)
      return()
    endif()
    set(source_name ${CMAKE_MATCH_1})
    set(source_version ${CMAKE_MATCH_2})
    string(REPLACE "@${library}_SOURCE_NAME@" "${source_name}" text "${text}")
    string(REPLACE "@${library}_SOURCE_VERSION@" "${source_version}" text "${text}")
    # snapshot.debian.org's address of the version; the pool's folder of the package.
    string(REPLACE "+" "%2B" url_version "${source_version}")
    string(REPLACE ":" "%3A" url_version "${url_version}")
    string(REPLACE "@${library}_SOURCE_VERSION_URL@" "${url_version}" text "${text}")
    string(SUBSTRING ${source_name} 0 1 pool)
    if(source_name MATCHES "^lib")
      string(SUBSTRING ${source_name} 0 4 pool)
    endif()
    string(REPLACE "@${library}_SOURCE_POOL@" "${pool}/${source_name}" text "${text}")
  endforeach()
  list(JOIN QUORVEL_QT_WINDOWS_OPTIONS "\n    " options)
  string(REPLACE "@QT_OPTIONS@" "    ${options}" text "${text}")
  list(JOIN QUORVEL_MUPARSER_WINDOWS_OPTIONS " " options)
  string(REPLACE "@MUPARSER_OPTIONS@" "${options}" text "${text}")

  foreach(licence LGPL3 GPL3)
    string(REGEX REPLACE "([0-9])$" "-\\1" name ${licence})
    set(file /usr/share/common-licenses/${name})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "No ${file}: the Windows packages ship the text of the ${name}")
    endif()
    file(READ ${file} licence_text)
    string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
    string(REPLACE "@${licence}@" "${licence_text}" text "${text}")
  endforeach()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  # Written again only when it changed, so that the packages are not made again for nothing.
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
endfunction()
quorvel_windows_notices(${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt missing_sources)
set(texts LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt)
list(TRANSFORM texts PREPEND ${CMAKE_CURRENT_BINARY_DIR}/)

# The one list of the packages' files, a line each: KIND|FOLDER|FILE, KIND program, library or
# text, FOLDER in the package ("." its top). stage.cmake reads it once the generator expressions
# are known.
set(manifest "")
foreach(program IN LISTS programs)
  string(APPEND manifest "program|.|$<TARGET_FILE:${program}>\n")
  # The DLLs of the libraries it links (Qt's, muparser's), as their CMake packages name them.
  string(APPEND manifest "library|.|$<JOIN:$<TARGET_RUNTIME_DLLS:${program}>,\nlibrary|.|>\n")
endforeach()
if(qt_programs)
  # The C++ runtime that Qt and the Qt programs share, where the compiler finds it.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} finds no ${dll}")
    endif()
    get_filename_component(path ${path} REALPATH)
    string(APPEND manifest "library|.|${path}\n")
  endforeach()
  # The Qt plugins the programs load, each in the folder of its kind beside them: the platform
  # (the windows of Windows) and the style of Windows' own controls. Their icons are PNG, which
  # Qt GUI reads itself: no image format plugin is needed.
  foreach(plugin Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
    get_target_property(kind ${plugin} QT_PLUGIN_TYPE)
    string(APPEND manifest "library|${kind}|$<TARGET_FILE:${plugin}>\n")
  endforeach()
endif()
foreach(text IN LISTS texts)
  string(APPEND manifest "text|.|${text}\n")
endforeach()
set(manifest_file ${CMAKE_CURRENT_BINARY_DIR}/windows-package-files.txt)
file(GENERATE OUTPUT ${manifest_file} CONTENT "${manifest}")

# The staged folder, and the list of its files for the installer (windows-package-files.nsh).
set(stamp ${CMAKE_CURRENT_BINARY_DIR}/windows-package-files.stamp)
set(nsis_files ${CMAKE_CURRENT_BINARY_DIR}/windows-package-files.nsh)
set(dlls)
foreach(program IN LISTS programs)
  list(APPEND dlls $<TARGET_RUNTIME_DLLS:${program}>)
endforeach()
if(missing_sources)
  add_custom_command(OUTPUT ${stamp} ${nsis_files}
    COMMAND ${CMAKE_COMMAND} -E echo "${missing_sources}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
else()
  add_custom_command(OUTPUT ${stamp} ${nsis_files}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DSTAGE=${stage} -DSTRIP=${CMAKE_STRIP}
            -DNSIS_FILES=${nsis_files} -P ${windows}/stage.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${programs} ${dlls} ${texts} ${manifest_file} ${windows}/stage.cmake
    COMMENT "Staging the files of the Windows packages in ${stage}"
    VERBATIM)
endif()
add_custom_target(windows-package-files DEPENDS ${stamp})

# The ZIP: the staged folder as it is.
set(zip ${CMAKE_BINARY_DIR}/${package}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${package}
  DEPENDS ${stamp}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Making ${package}.zip"
  VERBATIM)
add_custom_target(windows-zip DEPENDS ${zip})

# The installer, made with Debian's NSIS (makensis) from installer.nsi and the staged files.
find_program(QUORVEL_MAKENSIS makensis)
set(setup ${CMAKE_BINARY_DIR}/${package}-setup.exe)
if(QUORVEL_MAKENSIS)
  set(nsis_defines -DQUORVEL_VERSION=${PROJECT_VERSION} -DQUORVEL_FILES=${nsis_files}
      -DQUORVEL_OUTFILE=${setup} -DQUORVEL_ICON=${windows}/quorvel-unit-editor.ico)
  if(quorvel-roster IN_LIST programs)
    list(APPEND nsis_defines -DQUORVEL_ROSTER)
  endif()
  add_custom_command(OUTPUT ${setup}
    COMMAND ${QUORVEL_MAKENSIS} -V2 -WX ${nsis_defines} ${windows}/installer.nsi
    DEPENDS ${stamp} ${nsis_files} ${windows}/installer.nsi ${windows}/quorvel-unit-editor.ico
    COMMENT "Making ${package}-setup.exe"
    VERBATIM)
else()
  add_custom_command(OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E echo "The installer needs NSIS's makensis (Debian's package nsis)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
add_custom_target(windows-installer DEPENDS ${setup})
add_custom_target(windows-packages DEPENDS ${zip} ${setup})
