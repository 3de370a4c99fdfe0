# Microsoft's WebView2 SDK for the Windows window: its header and the x64
# loader DLL the executable carries. scripts/windows-deps restores the pinned
# package beside the sysroot, in a folder named by its version; keep the
# version here equal to the one pinned there.
set(KELVORA_WEBVIEW2_VERSION 1.0.4314.35)
get_filename_component(kelvora_windows_cache "${KELVORA_WINDOWS_SYSROOT}" DIRECTORY)
set(KELVORA_WEBVIEW2_SDK "${kelvora_windows_cache}/webview2-${KELVORA_WEBVIEW2_VERSION}"
    CACHE PATH "The restored WebView2 NuGet package (scripts/windows-deps)")
if(NOT EXISTS "${KELVORA_WEBVIEW2_SDK}/build/native/include/WebView2.h")
  message(FATAL_ERROR "WebView2 SDK ${KELVORA_WEBVIEW2_VERSION} not found in ${KELVORA_WEBVIEW2_SDK}; "
                      "run scripts/windows-deps")
endif()
set(KELVORA_WEBVIEW2_LOADER "${KELVORA_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll"
    CACHE FILEPATH "The WebView2 loader DLL built into kelvora-patcher.exe")

# The SDK's header, plus the one Windows SDK header MinGW-w64 lacks. Both come
# in as SYSTEM: the warnings rule is for our own code.
add_library(kelvora_webview2_sdk INTERFACE)
target_include_directories(kelvora_webview2_sdk SYSTEM INTERFACE "${KELVORA_WEBVIEW2_SDK}/build/native/include"
                                                                 "${CMAKE_CURRENT_LIST_DIR}/../src/fenster/mingw")
