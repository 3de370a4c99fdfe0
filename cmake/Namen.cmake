# The naming rule (docs/conventions.md, .clang-tidy) for what the headers
# declare, as test Namen.HeadersFollowTheNamingRule: clang-tidy reads one unit
# that includes every header this system's build can parse (the Linux tree the
# GTK window's and the tools', the Windows tree the Windows layer's). The unit
# is built with the tree, so a header that stops compiling beside the others
# fails the build, and the compile commands give clang-tidy the tree's own
# flags and target. clang-tidy 19 or newer reads the code (std::expected);
# scripts/setup installs it.
function(kelvora_namenpruefung)
  if(WIN32)
    file(GLOB_RECURSE koepfe CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.hpp)
    list(FILTER koepfe EXCLUDE REGEX "_(gtk|posix)\\.hpp$|/mingw/")
    set(ziel --extra-arg-before=--target=x86_64-w64-mingw32)
  else()
    file(GLOB_RECURSE koepfe CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.hpp ${CMAKE_SOURCE_DIR}/tools/*.hpp)
    list(FILTER koepfe EXCLUDE REGEX "_windows\\.hpp$|/mingw/")
    set(ziel)
  endif()
  list(SORT koepfe)
  set(inhalt "// Every header this system's build can parse, for the naming check (cmake/Namen.cmake).\n")
  foreach(kopf ${koepfe})
    string(APPEND inhalt "#include \"${kopf}\"\n")
  endforeach()
  # file(CONFIGURE) writes only when the list changed, so the unit is not
  # rebuilt on every configure.
  set(einheit ${KELVORA_GENERIERT}/alle_koepfe.cpp)
  file(CONFIGURE OUTPUT ${einheit} CONTENT "${inhalt}" @ONLY)
  add_library(kelvora_alle_koepfe OBJECT ${einheit})
  target_compile_options(kelvora_alle_koepfe PRIVATE ${KELVORA_WARNUNGEN})
  if(NOT WIN32)
    target_include_directories(kelvora_alle_koepfe SYSTEM PRIVATE ${FENSTER_KOPF_INCLUDE_DIRS})
  endif()
  target_link_libraries(kelvora_alle_koepfe PRIVATE kelvora_main)

  find_program(KELVORA_CLANG_TIDY NAMES clang-tidy-22 clang-tidy-21 clang-tidy-20 clang-tidy-19)
  if(KELVORA_CLANG_TIDY)
    # GCC's warning options that clang does not know are no finding.
    add_test(NAME Namen.HeadersFollowTheNamingRule
             COMMAND ${KELVORA_CLANG_TIDY} --quiet -p ${CMAKE_BINARY_DIR} ${ziel}
                     --config-file=${CMAKE_SOURCE_DIR}/.clang-tidy
                     "--header-filter=^${CMAKE_SOURCE_DIR}/(src|tools)/"
                     --extra-arg=-Wno-unknown-warning-option ${einheit})
  else()
    message(WARNING "clang-tidy 19 or newer missing: the naming check fails until scripts/setup has run")
    add_test(NAME Namen.HeadersFollowTheNamingRule
             COMMAND sh -c "echo 'clang-tidy 19 or newer is needed (scripts/setup installs clang-tidy-19)'; exit 1")
  endif()
  set_tests_properties(Namen.HeadersFollowTheNamingRule PROPERTIES TIMEOUT 300 LABELS ${ARGN})
endfunction()
