cmake_minimum_required(VERSION 3.25)
# Builds the target `schichten` with GENERATOR over a copy of QUELLE's
# sources: it must pass on the copy as it is, and fail once DATEI (a new file)
# includes EINBINDUNG, naming the file, the include and what its folder may use
# (ERLAUBT). Without DATEI the copy only has to pass.
set(arbeit ${CMAKE_CURRENT_BINARY_DIR}/schichten-${FALL})
file(REMOVE_RECURSE ${arbeit})
foreach(ordner src tools)
  file(COPY ${QUELLE}/${ordner} DESTINATION ${arbeit}/kopie FILES_MATCHING PATTERN "*.cpp" PATTERN "*.hpp")
endforeach()

function(baue ergebnis ausgabe)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${arbeit}/baum --target schichten
                  RESULT_VARIABLE code OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
  set(${ergebnis} ${code} PARENT_SCOPE)
  set(${ausgabe} "${aus}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${arbeit}/baum -G ${GENERATOR}
                        -DKELVORA_QUELLE=${QUELLE} -DKELVORA_KOPIE=${arbeit}/kopie
                RESULT_VARIABLE code OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "configuring the probe failed:\n${aus}")
endif()
baue(code aus)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the unchanged sources fail the check:\n${aus}")
endif()
if(NOT DATEI)
  return()
endif()

# A new file, as a developer adds one: the glob finds it on the next build.
file(WRITE ${arbeit}/kopie/${DATEI} "// A probe.\n#include \"${EINBINDUNG}\"\n")
baue(code aus)
if(code EQUAL 0)
  message(FATAL_ERROR "${DATEI} includes ${EINBINDUNG}, and the check passed:\n${aus}")
endif()
set(erwartet "${arbeit}/kopie/${DATEI}: #include \"${EINBINDUNG}\": ")
string(FIND "${aus}" "${erwartet}" stelle)
string(FIND "${aus}" "may include only from ${ERLAUBT}\n" stelle_erlaubt)
if(stelle EQUAL -1 OR stelle_erlaubt EQUAL -1)
  message(FATAL_ERROR "the failing check does not name the file, the include and \"${ERLAUBT}\":\n${aus}")
endif()
message(STATUS "refused as it should be:\n${aus}")
