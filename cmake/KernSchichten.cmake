# The core in folders by concern, from the bottom up. Each folder is one
# static library that links only the folders it builds on; the target
# `schichten` (cmake/Schichten.cmake) checks that no source includes a header
# from a folder it does not build on. Siblings (the network, the client folder
# and the settings) do not see each other.
set(KELVORA_KERN_SCHICHTEN grundlagen system echtheit netz spielordner einstellungen laeufe selbstupdate)
set(KELVORA_KERN_UNTER_grundlagen)
set(KELVORA_KERN_UNTER_system grundlagen)
set(KELVORA_KERN_UNTER_echtheit system)
set(KELVORA_KERN_UNTER_netz echtheit)
set(KELVORA_KERN_UNTER_spielordner echtheit)
set(KELVORA_KERN_UNTER_einstellungen echtheit)
set(KELVORA_KERN_UNTER_laeufe netz spielordner einstellungen)
set(KELVORA_KERN_UNTER_selbstupdate laeufe)

# Every folder below `schicht`, directly or through others, and itself.
function(kelvora_kern_sichtbar schicht ergebnis)
  set(sichtbar ${schicht})
  foreach(unter ${KELVORA_KERN_UNTER_${schicht}})
    kelvora_kern_sichtbar(${unter} weiter)
    list(APPEND sichtbar ${weiter})
  endforeach()
  list(REMOVE_DUPLICATES sichtbar)
  set(${ergebnis} ${sichtbar} PARENT_SCOPE)
endfunction()

function(kelvora_kern_bibliotheken)
  foreach(schicht ${KELVORA_KERN_SCHICHTEN})
    file(GLOB quellen CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/kern/${schicht}/*.cpp)
    kelvora_nur_dieses_system(quellen)
    add_library(kelvora_kern_${schicht} STATIC ${quellen})
    target_compile_options(kelvora_kern_${schicht} PRIVATE ${KELVORA_WARNUNGEN})
    foreach(unter ${KELVORA_KERN_UNTER_${schicht}})
      target_link_libraries(kelvora_kern_${schicht} PUBLIC kelvora_kern_${unter})
    endforeach()
  endforeach()
endfunction()
