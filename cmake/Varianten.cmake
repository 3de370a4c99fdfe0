# The version and the keys sit in one generated source file. Every program of
# the tree gets the tree's own through the core (kelvora_baukonstanten, from the
# cache: KELVORA_VERSION and the publisher's keys). A test tree also builds
# variants of the patcher and the release tool that differ in that one object:
#
#   testschluessel  trusts the test keys, at the tree's version
#   neu             trusts the test keys, at a higher version: the newer
#                   patcher a self-update installs
#
# The test keys are made by the build, not at configure time: on Linux the
# tree's own release tool makes them as a publisher does (target
# testschluessel), into a folder of the tree that only its owner may read;
# their public halves then become the variants' source. A Windows tree, which
# has no release tool, takes the public halves from the Linux tree's folder
# (KELVORA_TESTSCHLUESSEL), so both trust the same keys.
set(KELVORA_SCHLUESSELSKRIPT ${CMAKE_CURRENT_LIST_DIR}/Testschluessel.cmake)
set(KELVORA_BAUKONSTANTEN_VORLAGE ${CMAKE_CURRENT_LIST_DIR}/baukonstanten.cpp.in)
set(KELVORA_NEUE_VERSION 99999.0.0)

add_library(kelvora_baukonstanten STATIC ${KELVORA_BAUKONSTANTEN})
target_include_directories(kelvora_baukonstanten PRIVATE ${KELVORA_GENERIERT})
target_compile_options(kelvora_baukonstanten PRIVATE ${KELVORA_WARNUNGEN})

# The key folder and the target `testschluessel` that fills it.
function(kelvora_testschluessel)
  if(WIN32)
    set(KELVORA_TESTSCHLUESSEL "" CACHE PATH "The Linux test tree's folder of test keys (its testschluessel)")
    if(NOT IS_DIRECTORY "${KELVORA_TESTSCHLUESSEL}")
      message(FATAL_ERROR "a Windows test tree needs KELVORA_TESTSCHLUESSEL, the Linux test tree's key folder")
    endif()
    add_custom_target(testschluessel)
  else()
    set(KELVORA_TESTSCHLUESSEL ${CMAKE_BINARY_DIR}/testschluessel)
    add_custom_command(
      OUTPUT ${KELVORA_TESTSCHLUESSEL}/oeffentlich.txt ${KELVORA_TESTSCHLUESSEL}/haupt.key
             ${KELVORA_TESTSCHLUESSEL}/reserve.key
      COMMAND ${CMAKE_COMMAND} -DMODUS=MACHEN -DORDNER=${KELVORA_TESTSCHLUESSEL}
              -DRELEASE=$<TARGET_FILE:kelvora-release> -P ${KELVORA_SCHLUESSELSKRIPT}
      DEPENDS kelvora-release ${KELVORA_SCHLUESSELSKRIPT}
      COMMENT "Making the test keys with the release tool"
      VERBATIM)
    add_custom_target(testschluessel DEPENDS ${KELVORA_TESTSCHLUESSEL}/oeffentlich.txt)
  endif()
  set(KELVORA_TESTSCHLUESSEL ${KELVORA_TESTSCHLUESSEL} PARENT_SCOPE)
endfunction()

# The object kelvora_baukonstanten_<name>: the test keys at `version`.
function(kelvora_baukonstanten_variante name version)
  set(quelle ${KELVORA_GENERIERT}/varianten/${name}/baukonstanten.cpp)
  add_custom_command(
    OUTPUT ${quelle}
    COMMAND ${CMAKE_COMMAND} -DMODUS=BAUKONSTANTEN -DORDNER=${KELVORA_TESTSCHLUESSEL} -DVERSION=${version}
            -DVORLAGE=${KELVORA_BAUKONSTANTEN_VORLAGE} -DAUSGABE=${quelle} -P ${KELVORA_SCHLUESSELSKRIPT}
    DEPENDS ${KELVORA_TESTSCHLUESSEL}/oeffentlich.txt ${KELVORA_BAUKONSTANTEN_VORLAGE} ${KELVORA_SCHLUESSELSKRIPT}
    COMMENT "Build constants of the variant ${name}: the test keys, version ${version}"
    VERBATIM)
  add_library(kelvora_baukonstanten_${name} OBJECT ${quelle})
  target_include_directories(kelvora_baukonstanten_${name} PRIVATE ${KELVORA_GENERIERT})
  target_compile_options(kelvora_baukonstanten_${name} PRIVATE ${KELVORA_WARNUNGEN})
  add_dependencies(kelvora_baukonstanten_${name} testschluessel)
endfunction()

# `ziel` carries the variant's constants. They come before every library on
# the link line, so the linker never takes the tree's own from
# kelvora_baukonstanten: an archive member is only pulled for a symbol still
# undefined.
function(kelvora_mit_baukonstanten ziel variante)
  target_sources(${ziel} PRIVATE $<TARGET_OBJECTS:kelvora_baukonstanten_${variante}>)
  add_dependencies(${ziel} kelvora_baukonstanten_${variante})
endfunction()
