# The Windows executable's resources: application manifest, version record
# and the program icon, which data/windows/erzeuge_ico.py cuts from the
# page's header picture at build time. kelvora_ressourcen(<var> <version>)
# sets <var> to the .rc file a patcher executable of that version compiles in.
find_program(KELVORA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KELVORA_PYTHON)
  message(FATAL_ERROR "the Windows icon needs Debian's python3 with python3-pil (scripts/windows-deps)")
endif()

set(kelvora_windows_daten ${CMAKE_CURRENT_LIST_DIR}/../data/windows)
set(KELVORA_RC_ICON ${KELVORA_GENERIERT}/windows/kelvora-patcher.ico)

add_custom_command(
  OUTPUT ${KELVORA_RC_ICON}
  COMMAND ${KELVORA_PYTHON} ${kelvora_windows_daten}/erzeuge_ico.py ${CMAKE_CURRENT_LIST_DIR}/../src/assets/hero.jpg
          ${KELVORA_RC_ICON}
  DEPENDS ${kelvora_windows_daten}/erzeuge_ico.py ${CMAKE_CURRENT_LIST_DIR}/../src/assets/hero.jpg
  COMMENT "Cutting the program icon from the header picture")
add_custom_target(kelvora_icon DEPENDS ${KELVORA_RC_ICON})

# The version record and the manifest's assembly version name the version
# the executable carries, which the release tool reads back.
function(kelvora_ressourcen var version)
  set(KELVORA_VERSION ${version})
  set(KELVORA_VERSION_VIER "${version}.0")
  string(REPLACE "." "," KELVORA_VERSION_KOMMA "${KELVORA_VERSION_VIER}")
  set(ordner ${KELVORA_GENERIERT}/windows/${version})
  set(KELVORA_RC_MANIFEST ${ordner}/kelvora-patcher.manifest)
  configure_file(${kelvora_windows_daten}/kelvora-patcher.manifest.in ${KELVORA_RC_MANIFEST} @ONLY)
  configure_file(${kelvora_windows_daten}/kelvora-patcher.rc.in ${ordner}/kelvora-patcher.rc @ONLY)
  set_source_files_properties(${ordner}/kelvora-patcher.rc PROPERTIES OBJECT_DEPENDS
                                                                   "${KELVORA_RC_ICON};${KELVORA_RC_MANIFEST}")
  set(${var} ${ordner}/kelvora-patcher.rc PARENT_SCOPE)
endfunction()

# kelvora_patcher_mit_lader(<ziel> <dll-pfad-oder-ziel> [<version>]) makes a
# patcher executable <ziel> that carries the given WebView2 loader: the real
# one for kelvora-patcher.exe, a stand-in for the tests' copy. Its resources
# name <version>, by default the tree's.
function(kelvora_patcher_mit_lader ziel lader)
  set(version ${KELVORA_VERSION})
  if(ARGC GREATER 2)
    set(version ${ARGV2})
  endif()
  kelvora_ressourcen(ressourcen ${version})
  set(kopie)
  if(TARGET ${lader})
    # A copy at a fixed path, made after the loader's target is linked: the
    # embedding object can then depend on a plain file.
    set(datei ${CMAKE_CURRENT_BINARY_DIR}/${ziel}_lader.dll)
    add_custom_command(
      OUTPUT ${datei}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${lader}> ${datei}
      DEPENDS ${lader}
      VERBATIM)
    set(kopie ${datei})
  else()
    get_filename_component(datei "${lader}" ABSOLUTE)
    if(NOT EXISTS "${datei}")
      message(FATAL_ERROR "WebView2 loader for ${ziel} not found: ${datei}")
    endif()
  endif()
  set(quelle ${CMAKE_CURRENT_BINARY_DIR}/${ziel}_lader.cpp)
  kelvora_bytes_einbetten(${quelle} "${datei}" kelvora::fenster eingebetteterLader)
  add_executable(${ziel} ${PROJECT_SOURCE_DIR}/src/main/main.cpp ${PROJECT_SOURCE_DIR}/src/main/dllsuche_windows.cpp
                        ${quelle} ${ressourcen} ${kopie})
  target_compile_options(${ziel} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KELVORA_WARNUNGEN}>)
  target_link_libraries(${ziel} PRIVATE kelvora_main)
  set_target_properties(${ziel} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} WIN32_EXECUTABLE TRUE)
  add_dependencies(${ziel} kelvora_icon)
  # Its import table names only DLLs Windows always takes from its own folder.
  add_custom_command(TARGET ${ziel} POST_BUILD COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-nur-systemdlls
                                                       $<TARGET_FILE:${ziel}> VERBATIM)
endfunction()
