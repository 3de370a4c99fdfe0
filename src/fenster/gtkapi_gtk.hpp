// The window's system libraries, GTK 3 and WebKitGTK 4.1 with GLib beneath
// them, are loaded at run time rather than linked: the console run must work
// on machines that have none of them. Every function the window uses is one
// entry of one table, typed from the real header, so a wrong signature is a
// compile error. Include this header only from files that talk to GTK.
#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::fenster {

// clang-format off
#define KELVORA_GTK_FUNKTIONEN(X)                                                                   \
  /* GLib, GObject, GIO */                                                                          \
  X(g_free) X(g_error_free) X(g_idle_add) X(g_object_new) X(g_object_unref) X(g_object_ref)         \
  X(g_signal_connect_data) X(g_bytes_new_static) X(g_bytes_unref) X(g_utf8_validate)                \
  X(g_utf8_make_valid) X(g_main_context_iteration) X(g_memory_input_stream_new_from_bytes)           \
  X(g_app_info_launch_default_for_uri) X(g_get_home_dir)                                            \
  /* GDK and GTK */                                                                                 \
  X(gtk_init_check) X(gtk_main) X(gtk_main_quit) X(gtk_window_new) X(gtk_window_set_title)          \
  X(gtk_window_set_default_size) X(gtk_window_move) X(gtk_window_set_icon_name) X(gtk_window_set_position) \
  X(gtk_window_set_default_icon_name) X(gtk_container_add) X(gtk_widget_show_all)                   \
  X(gtk_widget_destroy) X(gtk_widget_grab_focus) X(gtk_widget_get_display) X(gtk_drag_dest_unset)    \
  X(gtk_message_dialog_new) X(gtk_dialog_run) X(gtk_file_chooser_native_new)                        \
  X(gtk_native_dialog_run) X(gtk_file_chooser_set_current_folder) X(gtk_file_chooser_get_filename)  \
  X(gtk_file_chooser_get_uri) X(gdk_display_get_default) X(gdk_display_get_primary_monitor)         \
  X(gdk_display_get_monitor) X(gdk_monitor_get_workarea) X(gdk_monitor_get_scale_factor)            \
  X(gtk_css_provider_new) X(gtk_css_provider_load_from_data) X(gtk_widget_get_style_context)         \
  X(gtk_style_context_add_provider)

#define KELVORA_WEBKIT_FUNKTIONEN(X)                                                                \
  /* WebKitGTK and JavaScriptCore */                                                                \
  X(webkit_web_view_get_type) X(webkit_website_data_manager_new)                                    \
  X(webkit_website_data_manager_set_network_proxy_settings) X(webkit_network_proxy_settings_new)    \
  X(webkit_network_proxy_settings_free) X(webkit_web_context_new_with_website_data_manager)          \
  X(webkit_web_context_set_cache_model) X(webkit_web_context_register_uri_scheme)                   \
  X(webkit_web_context_get_security_manager) X(webkit_security_manager_register_uri_scheme_as_secure) \
  X(webkit_web_context_set_automation_allowed) X(webkit_automation_session_set_application_info)   \
  X(webkit_application_info_new) X(webkit_application_info_set_name)                                \
  X(webkit_application_info_unref)                                                                  \
  X(webkit_user_content_manager_new) X(webkit_user_content_manager_register_script_message_handler) \
  X(webkit_user_content_manager_add_script) X(webkit_user_content_manager_add_filter)               \
  X(webkit_user_script_new) X(webkit_user_script_unref) X(webkit_user_content_filter_unref)        \
  X(webkit_user_content_filter_store_new) X(webkit_user_content_filter_store_save)                  \
  X(webkit_user_content_filter_store_save_finish) X(webkit_web_view_get_settings)                   \
  X(webkit_settings_set_enable_developer_extras) X(webkit_settings_set_javascript_can_open_windows_automatically) \
  X(webkit_settings_set_enable_back_forward_navigation_gestures) X(webkit_web_view_load_uri)         \
  X(webkit_settings_set_hardware_acceleration_policy)                                               \
  X(webkit_web_view_get_uri) X(webkit_web_view_evaluate_javascript)                                 \
  X(webkit_web_view_set_background_color) X(webkit_javascript_result_get_js_value)                  \
  X(jsc_value_is_string) X(jsc_value_to_string) X(webkit_uri_scheme_request_get_uri)                \
  X(webkit_uri_scheme_request_finish_with_response) X(webkit_uri_scheme_response_new)               \
  X(webkit_uri_scheme_response_set_status) X(webkit_uri_scheme_response_set_content_type)           \
  X(webkit_uri_scheme_response_set_http_headers) X(soup_message_headers_new)                        \
  X(soup_message_headers_append)
// clang-format on

struct GtkApi {
#define KELVORA_GTK_FELD(name) decltype(&::name) name = nullptr;
  KELVORA_GTK_FUNKTIONEN(KELVORA_GTK_FELD)
  KELVORA_WEBKIT_FUNKTIONEN(KELVORA_GTK_FELD)
#undef KELVORA_GTK_FELD
};

// The shared libraries, as the dynamic loader finds them by name: GTK with
// GLib beneath it, and the web view on top.
inline constexpr const char* GtkBibliotheken[] = {
    "libgtk-3.so.0", "libgdk-3.so.0", "libgio-2.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0",
};
inline constexpr const char* WebkitBibliotheken[] = {
    "libwebkit2gtk-4.1.so.0",
    "libjavascriptcoregtk-4.1.so.0",
    "libsoup-3.0.so.0",
};

// Loads the libraries and resolves every entry, once per process; later calls
// return the same table or the same error. The error names what is missing.
kern::Resultat<const GtkApi*> ladeGtk();

// Loads GTK and GLib only and resolves their entries, once per process: enough
// for message boxes where the web view's libraries are missing. The WebKit
// entries of the table stay empty unless ladeGtk succeeded.
kern::Resultat<const GtkApi*> ladeNurGtk();

// The libraries loaded and GTK initialised on the calling thread, which from
// then on is the only thread that may use GTK. Fails without a display.
kern::Resultat<const GtkApi*> gtkBereit();

// GTK alone loaded (ladeNurGtk) and initialised, as gtkBereit: for dialogs.
kern::Resultat<const GtkApi*> nurGtkBereit();

// The table after a successful ladeGtk.
const GtkApi& gtk();

}  // namespace kelvora::fenster
