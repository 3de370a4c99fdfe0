# Build constants, in one generated header; the version and the keys, which
# differ between the test builds, in one generated source file beside it. A
# plain build carries no keys and therefore accepts no manifest; official and
# test builds pass both.
set(KELVORA_VERSION "1.0.0" CACHE STRING "The patcher's own version")
set(KELVORA_WEBSEITE "https://kelvora.example/" CACHE STRING
    "Publisher home page, https, ending in /; the patcher fetches <it>manifest.json")
set(KELVORA_WEBDOMAIN "" CACHE STRING "Publisher domain as written in messages; empty: the host of KELVORA_WEBSEITE")
set(KELVORA_SEITENHOST "patcher.kelvora.localhost" CACHE STRING "Virtual host that serves the page")
set(KELVORA_WEBVIEW2SEITE "https://developer.microsoft.com/de-de/microsoft-edge/webview2/"
    CACHE STRING "Download page of the web view runtime")
set(KELVORA_SIGNATURLABEL "kelvora-manifest-signatur-1" CACHE STRING "Label in front of signed data (27 ASCII characters)")
set(KELVORA_HAUPTSCHLUESSEL "" CACHE STRING "Main public key, ed25519:<base64url>")
set(KELVORA_RESERVESCHLUESSEL "" CACHE STRING "Reserve public key, ed25519:<base64url>")
# Whether the executable built here is meant to be signed with Authenticode
# (scripts/windows-release sets it when it is given a certificate), so that
# the page does not warn of a missing signature the file will carry.
option(KELVORA_CODESIGNATUR "The executable will be signed with Authenticode" OFF)
if(KELVORA_CODESIGNATUR)
  set(KELVORA_CODESIGNATUR_WERT true)
else()
  set(KELVORA_CODESIGNATUR_WERT false)
endif()
if(WIN32)
  set(KELVORA_BAUSYSTEM windows)
else()
  set(KELVORA_BAUSYSTEM linux)
endif()

string(LENGTH "${KELVORA_SIGNATURLABEL}" _label_laenge)
if(NOT _label_laenge EQUAL 27)
  message(FATAL_ERROR "KELVORA_SIGNATURLABEL must be exactly 27 characters, is ${_label_laenge}")
endif()
# The address goes into texts and into the record the release tool reads
# (baukonstanten.cpp.in) as it is: no quotes, backslashes or blanks.
if(NOT KELVORA_WEBSEITE MATCHES "^https://([A-Za-z0-9.-]+(:[0-9]+)?)/([A-Za-z0-9._~%!$&'()*+,;=:@/-]*/)?$")
  message(FATAL_ERROR "KELVORA_WEBSEITE must be an https address of a host, ending in /, without user, query "
                      "or fragment: ${KELVORA_WEBSEITE}")
endif()
if(KELVORA_WEBDOMAIN STREQUAL "")
  set(KELVORA_WEBDOMAIN ${CMAKE_MATCH_1})
endif()
if(NOT KELVORA_VERSION MATCHES "^(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?)\\.(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?)\\.(0|[1-9][0-9]?[0-9]?[0-9]?[0-9]?)$")
  message(FATAL_ERROR "KELVORA_VERSION must be three numbers from 0 to 99999: ${KELVORA_VERSION}")
endif()

set(KELVORA_GENERIERT ${CMAKE_BINARY_DIR}/generiert)
configure_file(${CMAKE_CURRENT_LIST_DIR}/konstanten.hpp.in ${KELVORA_GENERIERT}/kelvora/konstanten.hpp @ONLY)
set(KELVORA_BAUKONSTANTEN ${KELVORA_GENERIERT}/kelvora/baukonstanten.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/baukonstanten.cpp.in ${KELVORA_BAUKONSTANTEN} @ONLY)
# The Linux patcher names its version in an ELF note of its own file;
# kelvora_versionsnotiz(<var> <version>) sets <var> to the source of that note.
set(KELVORA_VERSIONSNOTIZ_VORLAGE ${CMAKE_CURRENT_LIST_DIR}/versionsnotiz.cpp.in)
function(kelvora_versionsnotiz var version)
  set(KELVORA_VERSION ${version})
  set(quelle ${KELVORA_GENERIERT}/versionsnotiz/${version}.cpp)
  configure_file(${KELVORA_VERSIONSNOTIZ_VORLAGE} ${quelle} @ONLY)
  set(${var} ${quelle} PARENT_SCOPE)
endfunction()
