cmake_minimum_required(VERSION 3.25)
# The test keys, in one place for every tree and script that needs them.
#
# MACHEN: makes a main and a reserve key with the release tool RELEASE, as a
#   publisher does, in ORDNER (readable by its owner only): the private halves
#   haupt.key and reserve.key, and their public halves in oeffentlich.txt.
# BAUKONSTANTEN: writes the build-constants source AUSGABE from VORLAGE with
#   the public halves of ORDNER and VERSION; rewritten only when it changes.
# PRUEFEN: fails, saying what to do, when ORDNER lacks a private half or its
#   public halves are not those of the private ones (RELEASE shows them).
set(datei_haupt ${ORDNER}/haupt.key)
set(datei_reserve ${ORDNER}/reserve.key)
set(datei_oeffentlich ${ORDNER}/oeffentlich.txt)

function(lies_oeffentlich haupt reserve)
  if(NOT EXISTS ${datei_oeffentlich})
    message(FATAL_ERROR "no test keys in ${ORDNER}: build the test tree's target testschluessel")
  endif()
  file(STRINGS ${datei_oeffentlich} zeilen)
  list(LENGTH zeilen anzahl)
  if(NOT anzahl EQUAL 2)
    message(FATAL_ERROR "${datei_oeffentlich} must hold two public keys, one a line")
  endif()
  list(GET zeilen 0 h)
  list(GET zeilen 1 r)
  set(${haupt} ${h} PARENT_SCOPE)
  set(${reserve} ${r} PARENT_SCOPE)
endfunction()

function(release_tool ergebnis)
  execute_process(COMMAND ${RELEASE} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE aus ERROR_VARIABLE fehler
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${RELEASE} ${ARGN} failed (${code}): ${fehler}")
  endif()
  set(${ergebnis} ${aus} PARENT_SCOPE)
endfunction()

if(MODUS STREQUAL "MACHEN")
  # Fresh keys every time: the release tool refuses to overwrite a key file.
  file(REMOVE_RECURSE ${ORDNER})
  file(MAKE_DIRECTORY ${ORDNER})
  file(CHMOD ${ORDNER} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  release_tool(haupt schluessel --privat ${datei_haupt})
  release_tool(reserve schluessel --privat ${datei_reserve})
  file(WRITE ${datei_oeffentlich} "${haupt}\n${reserve}\n")
elseif(MODUS STREQUAL "BAUKONSTANTEN")
  lies_oeffentlich(KELVORA_HAUPTSCHLUESSEL KELVORA_RESERVESCHLUESSEL)
  set(KELVORA_VERSION ${VERSION})
  configure_file(${VORLAGE} ${AUSGABE} @ONLY)
elseif(MODUS STREQUAL "PRUEFEN")
  foreach(datei ${datei_haupt} ${datei_reserve})
    if(NOT EXISTS ${datei})
      message(FATAL_ERROR "the test key ${datei} is missing: build the test tree again "
                          "(its target testschluessel makes the keys)")
    endif()
  endforeach()
  lies_oeffentlich(haupt reserve)
  release_tool(echt_haupt oeffentlich --privat ${datei_haupt})
  release_tool(echt_reserve oeffentlich --privat ${datei_reserve})
  if(NOT haupt STREQUAL echt_haupt OR NOT reserve STREQUAL echt_reserve)
    message(FATAL_ERROR "the test keys in ${ORDNER} are not those built in: build the test tree again")
  endif()
else()
  message(FATAL_ERROR "MODUS must be MACHEN, BAUKONSTANTEN or PRUEFEN")
endif()
