# The Windows executable's resources: application manifest, version record
# and the program icon, which data/windows/erzeuge_ico.py cuts from the
# page's header picture at build time. KELVORA_RESSOURCEN names the .rc file
# every patcher executable compiles in.
find_program(KELVORA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KELVORA_PYTHON)
  message(FATAL_ERROR "the Windows icon needs Debian's python3 with python3-pil (scripts/windows-deps)")
endif()

set(kelvora_windows_daten ${CMAKE_CURRENT_LIST_DIR}/../data/windows)
set(KELVORA_RC_ICON ${KELVORA_GENERIERT}/windows/kelvora-patcher.ico)
set(KELVORA_RC_MANIFEST ${KELVORA_GENERIERT}/windows/kelvora-patcher.manifest)
set(KELVORA_VERSION_VIER "${KELVORA_VERSION}.0")
string(REPLACE "." "," KELVORA_VERSION_KOMMA "${KELVORA_VERSION_VIER}")
configure_file(${kelvora_windows_daten}/kelvora-patcher.manifest.in ${KELVORA_RC_MANIFEST} @ONLY)
set(KELVORA_RESSOURCEN ${KELVORA_GENERIERT}/windows/kelvora-patcher.rc)
configure_file(${kelvora_windows_daten}/kelvora-patcher.rc.in ${KELVORA_RESSOURCEN} @ONLY)

add_custom_command(
  OUTPUT ${KELVORA_RC_ICON}
  COMMAND ${KELVORA_PYTHON} ${kelvora_windows_daten}/erzeuge_ico.py ${CMAKE_CURRENT_LIST_DIR}/../src/assets/hero.jpg
          ${KELVORA_RC_ICON}
  DEPENDS ${kelvora_windows_daten}/erzeuge_ico.py ${CMAKE_CURRENT_LIST_DIR}/../src/assets/hero.jpg
  COMMENT "Cutting the program icon from the header picture")
add_custom_target(kelvora_icon DEPENDS ${KELVORA_RC_ICON})
set_source_files_properties(${KELVORA_RESSOURCEN} PROPERTIES OBJECT_DEPENDS "${KELVORA_RC_ICON};${KELVORA_RC_MANIFEST}")

# kelvora_patcher_mit_lader(<ziel> <dll-pfad-oder-ziel>) makes a patcher
# executable <ziel> that carries the given WebView2 loader: the real one for
# kelvora-patcher.exe, a stand-in for the tests' copy.
function(kelvora_patcher_mit_lader ziel lader)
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
                        ${quelle} ${KELVORA_RESSOURCEN} ${kopie})
  target_compile_options(${ziel} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KELVORA_WARNUNGEN}>)
  target_link_libraries(${ziel} PRIVATE kelvora_main)
  set_target_properties(${ziel} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} WIN32_EXECUTABLE TRUE)
  add_dependencies(${ziel} kelvora_icon)
  # Its import table names only DLLs Windows always takes from its own folder.
  add_custom_command(TARGET ${ziel} POST_BUILD COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-nur-systemdlls
                                                       $<TARGET_FILE:${ziel}> VERBATIM)
endfunction()
