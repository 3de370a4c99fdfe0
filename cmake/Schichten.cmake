# Which folder of the tree may include headers of which, checked for the whole
# tree by one target, `schichten`, that every library of the tree waits for.
# The core's folders see only the folders they build on (cmake/KernSchichten.cmake);
# the page's assets and the controller see the core, the controller also the
# assets; the console and the window see the core, the assets and the
# controller but never each other; the entry point sees everything; the
# publisher's tools see the core and the console's progress line. A folder
# always sees itself.
#
# The check reads the sources as text, so it needs no compiler and runs the same
# with every generator; its stamps go into a folder made at configure time.
include(${CMAKE_CURRENT_LIST_DIR}/KernSchichten.cmake)

# The folders of src/ an include may name first ("kern/…", "fenster/…").
set(KELVORA_SCHICHTEN_ORDNER kern assets steuerung konsole fenster main)

# Adds to `schichten` the check of the folder `ordner` (relative to `wurzel`)
# and its subfolders against the include prefixes in `darf`. Every system's
# files are read, so a Linux build also checks the Windows sources.
function(kelvora_schicht_pruefen wurzel ordner darf)
  file(GLOB_RECURSE dateien CONFIGURE_DEPENDS ${wurzel}/${ordner}/*.cpp ${wurzel}/${ordner}/*.hpp)
  string(REPLACE "/" "_" name "${ordner}")
  set(stempel ${CMAKE_BINARY_DIR}/schichten/${name}.geprueft)
  string(REPLACE ";" "," darf "${darf}")
  string(REPLACE ";" "," oben "${KELVORA_SCHICHTEN_ORDNER}")
  add_custom_command(
    OUTPUT ${stempel}
    COMMAND ${CMAKE_COMMAND} -DORDNER=${ordner} -DDARF=${darf} -DOBEN=${oben} -DSTEMPEL=${stempel}
            "-DDATEIEN=${dateien}" -P ${KELVORA_SCHICHT_PRUEFER}
    DEPENDS ${dateien} ${KELVORA_SCHICHT_PRUEFER}
    COMMENT "Checking the includes of ${ordner}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KELVORA_SCHICHTEN_STEMPEL ${stempel})
endfunction()

# The target `schichten` for the tree whose sources lie under `wurzel`.
function(kelvora_schichten wurzel)
  set(KELVORA_SCHICHT_PRUEFER ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SchichtPruefen.cmake)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/schichten)
  foreach(schicht ${KELVORA_KERN_SCHICHTEN})
    kelvora_kern_sichtbar(${schicht} sichtbar)
    list(TRANSFORM sichtbar PREPEND kern/)
    kelvora_schicht_pruefen(${wurzel} src/kern/${schicht} "${sichtbar}")
  endforeach()
  kelvora_schicht_pruefen(${wurzel} src/assets "kern;assets")
  kelvora_schicht_pruefen(${wurzel} src/steuerung "kern;assets;steuerung")
  kelvora_schicht_pruefen(${wurzel} src/konsole "kern;assets;steuerung;konsole")
  kelvora_schicht_pruefen(${wurzel} src/fenster "kern;assets;steuerung;fenster")
  kelvora_schicht_pruefen(${wurzel} src/main "${KELVORA_SCHICHTEN_ORDNER}")
  kelvora_schicht_pruefen(${wurzel} tools "kern")
  get_property(stempel GLOBAL PROPERTY KELVORA_SCHICHTEN_STEMPEL)
  add_custom_target(schichten DEPENDS ${stempel})
endfunction()

# Every library and executable defined in `verzeichnis` and below waits for the check.
function(kelvora_nach_schichten verzeichnis)
  get_property(ziele DIRECTORY ${verzeichnis} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(ziel ${ziele})
    get_target_property(art ${ziel} TYPE)
    if(art MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      add_dependencies(${ziel} schichten)
    endif()
  endforeach()
  get_property(unter DIRECTORY ${verzeichnis} PROPERTY SUBDIRECTORIES)
  foreach(u ${unter})
    kelvora_nach_schichten(${u})
  endforeach()
endfunction()
