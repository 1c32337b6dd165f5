# Application updates: manifest check, download with progress, minisign verification and
# installation. The core part is free of Qt; the Linux part adds Qt Network and POSIX.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(nlohmann_json 3 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Network)

# Build settings: where releases are announced and the release key's public half (the
# Base64 of its two-line minisign public-key file). The private key never enters the repository.
set(ZELVO_UPDATE_ENDPOINT "https://updates.zelvo.app/latest.json" CACHE STRING "HTTPS address of the release manifest")
set(ZELVO_UPDATE_PUBKEY "" CACHE STRING "Base64 of the release key's minisign public-key file")
if(NOT ZELVO_UPDATE_ENDPOINT MATCHES "^https://")
  message(FATAL_ERROR "ZELVO_UPDATE_ENDPOINT must be an https:// address")
endif()
string(LENGTH "${ZELVO_UPDATE_PUBKEY}" _zelvo_pubkey_length)
if(NOT _zelvo_pubkey_length EQUAL 0 AND NOT _zelvo_pubkey_length EQUAL 152)
  message(FATAL_ERROR "ZELVO_UPDATE_PUBKEY must be the 152-character Base64 of a minisign public-key file")
endif()

add_library(zelvo_host_update_core STATIC
  src/core/update/semver.cpp
  src/core/update/minisign.cpp
  src/core/update/manifest.cpp
  src/core/update/updater.cpp
  src/core/update/windows_installer.cpp
  src/core/update/bridge_args.cpp
  src/core/update/update_commands.cpp
  src/core/update/update_config.cpp
)
target_include_directories(zelvo_host_update_core PUBLIC src)
target_compile_definitions(zelvo_host_update_core PRIVATE
  ZELVO_UPDATE_ENDPOINT="${ZELVO_UPDATE_ENDPOINT}" ZELVO_UPDATE_PUBKEY="${ZELVO_UPDATE_PUBKEY}")
target_link_libraries(zelvo_host_update_core PUBLIC zelvo_host_core PkgConfig::SODIUM nlohmann_json::nlohmann_json
  zelvo_warnings)

add_library(zelvo_host_update STATIC
  src/platform/linux/update/linux_installer.cpp
  src/platform/linux/update/qt_http_client.cpp
  src/platform/linux/update/update_service.cpp
  src/platform/linux/update/register_update_commands.cpp
)
target_link_libraries(zelvo_host_update PUBLIC zelvo_host_update_core Qt6::Core Qt6::Network)
# Qt's `emit` macro would clash with the bridge's emit().
target_compile_definitions(zelvo_host_update PRIVATE QT_NO_KEYWORDS)
# The client registers the two operations at start-up (register_update_commands.h).
target_link_libraries(zelvo-client PRIVATE zelvo_host_update)

if(BUILD_TESTING)
  # Core: fakes only, no Qt.
  add_executable(zelvo_host_update_tests
    tests/update/semver_test.cpp
    tests/update/minisign_test.cpp
    tests/update/manifest_test.cpp
    tests/update/updater_test.cpp
    tests/update/windows_installer_test.cpp
    tests/update/bridge_args_test.cpp
    tests/update/update_commands_test.cpp
    tests/update/minisign_fixture.cpp
  )
  target_include_directories(zelvo_host_update_tests PRIVATE tests)
  target_link_libraries(zelvo_host_update_tests PRIVATE zelvo_host_update_core GTest::gtest_main)
  gtest_discover_tests(zelvo_host_update_tests TEST_PREFIX "host.update." DISCOVERY_TIMEOUT 30)

  # Linux back-end against a local HTTPS server with a test certificate authority.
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
