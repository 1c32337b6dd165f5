# The Linux back-end: Qt 6 Widgets and WebEngine for the window, Xlib for capture
# sources and window titles, /proc for processes, Qt Network for update downloads,
# Qt D-Bus for desktop notifications.

find_package(PkgConfig REQUIRED)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_package(Qt6 REQUIRED COMPONENTS Core DBus Network Quick Widgets WebEngineWidgets WebEngineCore)

# Windows for the capture listing and title marking, over Xlib (no Qt).
add_library(zelvo_host_x11_capture STATIC
  src/platform/linux/capture/app_names.cpp
  src/platform/linux/capture/x11_connection.cpp
  src/platform/linux/capture/x11_titles.cpp
  src/platform/linux/capture/x11_windows.cpp
)
target_link_libraries(zelvo_host_x11_capture PUBLIC zelvo_host_core PkgConfig::X11)

# Updates over Qt Network and a Qt worker thread; installation of AppImage and deb releases.
add_library(zelvo_host_update STATIC
  src/platform/linux/update/linux_installer.cpp
  src/platform/linux/update/qt_http_client.cpp
  src/platform/linux/update/qt_task_runner.cpp
  src/platform/linux/update/update_service.cpp
)
target_link_libraries(zelvo_host_update PUBLIC zelvo_host_update_core Qt6::Core Qt6::Network)
# Qt's `emit` macro would clash with the bridge's emit().
target_compile_definitions(zelvo_host_update PRIVATE QT_NO_KEYWORDS)

set(CMAKE_AUTORCC ON)
add_executable(zelvo-client
  src/platform/linux/main.cpp
  src/platform/linux/app_page.cpp
  src/platform/linux/capture/qt_monitors.cpp
  src/platform/linux/desktop_notifications.cpp
  src/platform/linux/downloads.cpp
  src/platform/linux/engine_settings.cpp
  src/platform/linux/main_window.cpp
  src/platform/linux/proc_snapshot.cpp
  src/platform/linux/qt_platform.cpp
  src/platform/linux/scheme_handler.cpp
  src/platform/linux/single_instance.cpp
  src/platform/linux/toast.cpp
  src/platform/linux/translations.cpp
  resources.qrc
)
set_target_properties(zelvo-client PROPERTIES AUTOMOC ON)
# The core has methods named emit; Qt's keyword macros would rewrite them.
target_compile_definitions(zelvo-client PRIVATE QT_NO_KEYWORDS)
target_link_libraries(zelvo-client PRIVATE zelvo_host_app zelvo_embedded_ui zelvo_host_x11_capture zelvo_host_update
  Qt6::DBus Qt6::Quick Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebEngineCore)

if(BUILD_TESTING)
  # X11 helper of the integration suite (e2e/host.e2e.ts): a tray and a window manager's pokes.
  pkg_check_modules(X11TEST REQUIRED IMPORTED_TARGET x11 xtst)
  add_executable(zelvo_x11_probe tests/x11_probe.cpp)
  target_link_libraries(zelvo_x11_probe PRIVATE PkgConfig::X11TEST zelvo_warnings)

  # Qt's Russian catalogues as the host loads them.
  add_executable(zelvo_host_linux_qt_tests
    tests/linux/translations_test.cpp
    src/platform/linux/translations.cpp
    tests/update/qt_test_main.cpp)
  target_include_directories(zelvo_host_linux_qt_tests PRIVATE src)
  target_link_libraries(zelvo_host_linux_qt_tests PRIVATE Qt6::Core GTest::gtest zelvo_warnings)
  gtest_discover_tests(zelvo_host_linux_qt_tests TEST_PREFIX "host.linux." DISCOVERY_TIMEOUT 30)

  # The web engine's switches as the host composes them.
  add_executable(zelvo_host_linux_engine_tests tests/linux/engine_settings_test.cpp
    src/platform/linux/engine_settings.cpp)
  target_include_directories(zelvo_host_linux_engine_tests PRIVATE src)
  target_link_libraries(zelvo_host_linux_engine_tests PRIVATE zelvo_host_core Qt6::Quick GTest::gtest_main
    zelvo_warnings)
  gtest_discover_tests(zelvo_host_linux_engine_tests TEST_PREFIX "host.linux." DISCOVERY_TIMEOUT 30)

  # The /proc snapshot against real processes, native and Wine-named.
  add_executable(zelvo_host_linux_proc_tests tests/linux/proc_snapshot_test.cpp src/platform/linux/proc_snapshot.cpp)
  target_link_libraries(zelvo_host_linux_proc_tests PRIVATE zelvo_host_core GTest::gtest_main zelvo_warnings)
  gtest_discover_tests(zelvo_host_linux_proc_tests TEST_PREFIX "host.linux." DISCOVERY_TIMEOUT 30)

  add_executable(zelvo_host_linux_capture_tests tests/capture/app_names_test.cpp)
  target_link_libraries(zelvo_host_linux_capture_tests PRIVATE zelvo_host_x11_capture GTest::gtest_main)
  gtest_discover_tests(zelvo_host_linux_capture_tests TEST_PREFIX "host." DISCOVERY_TIMEOUT 30)

  # Updates against a local HTTPS server with a test certificate authority.
  add_executable(zelvo_host_update_linux_tests
    tests/update/linux_installer_test.cpp
    tests/update/https_update_test.cpp
    tests/update/test_https_server.cpp
    tests/update/minisign_fixture.cpp
    tests/update/qt_test_main.cpp
  )
  target_include_directories(zelvo_host_update_linux_tests PRIVATE tests)
  target_link_libraries(zelvo_host_update_linux_tests PRIVATE zelvo_host_update GTest::gtest)
  target_compile_definitions(zelvo_host_update_linux_tests PRIVATE QT_NO_KEYWORDS)
  gtest_discover_tests(zelvo_host_update_linux_tests TEST_PREFIX "host.update." DISCOVERY_TIMEOUT 30)
endif()
