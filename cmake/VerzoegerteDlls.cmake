# Windows takes a DLL that is not one of its KnownDLLs from the executable's
# folder before its own: a crypt32.dll beside the downloaded patcher would be
# loaded in place of the system's. The patcher therefore imports at start only
# KnownDLLs, and the other system DLLs that it and its libraries (curl,
# OpenSSL) call are delay-loaded: src/main/dllsuche_windows.cpp loads them
# from the system folder at their first call.
#
# The delay-import libraries are made here from MinGW's import libraries,
# under the same names, in a folder searched before MinGW's own, so every
# -l<name> of every library takes the delayed form without a change to how
# the libraries are found.
set(KELVORA_VERZOEGERTE_DLLS crypt32 bcrypt secur32 iphlpapi)
find_program(KELVORA_DLLTOOL ${KELVORA_MINGW}-dlltool REQUIRED)

set(kelvora_verzoegert ${CMAKE_BINARY_DIR}/verzoegerte-dlls)
file(MAKE_DIRECTORY ${kelvora_verzoegert})
foreach(dll IN LISTS KELVORA_VERZOEGERTE_DLLS)
  # A found path in a plain variable ends the search of the next round, so it goes first.
  unset(kelvora_importbibliothek)
  find_file(kelvora_importbibliothek lib${dll}.a PATHS /usr/${KELVORA_MINGW}/lib NO_CACHE REQUIRED
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${kelvora_importbibliothek}
                  OUTPUT_VARIABLE symbole COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "I __imp_[^\n]+" importe "${symbole}")
  list(TRANSFORM importe REPLACE "^I __imp_" "")
  list(REMOVE_DUPLICATES importe)
  list(JOIN importe "\n" exporte)
  set(def ${kelvora_verzoegert}/${dll}.def)
  set(inhalt "LIBRARY ${dll}.dll\nEXPORTS\n${exporte}\n")
  set(bisher "")
  if(EXISTS ${def})
    file(READ ${def} bisher)
  endif()
  # Made again only when its exports change, so a new configure relinks nothing.
  set(verzoegert ${kelvora_verzoegert}/lib${dll}.a)
  if(NOT EXISTS ${verzoegert} OR NOT bisher STREQUAL inhalt)
    file(WRITE ${def} "${inhalt}")
    execute_process(COMMAND ${KELVORA_DLLTOOL} --input-def ${def} --dllname ${dll}.dll
                            --output-delaylib ${verzoegert} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
link_directories(BEFORE ${kelvora_verzoegert})
# MinGW's delay-load helper, wherever libdelayimp stands in a link line.
add_link_options(LINKER:-u,__delayLoadHelper2)
