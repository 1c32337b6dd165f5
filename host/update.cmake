# Application updates, platform-neutral part: manifest check, download with progress,
# minisign verification, the Windows install flow and the worker the back-ends run.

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
  src/core/update/update_worker.cpp
  src/core/update/windows_installer.cpp
  src/core/update/bridge_args.cpp
  src/core/update/update_commands.cpp
  src/core/update/update_config.cpp
)
target_include_directories(zelvo_host_update_core PUBLIC src)
target_compile_definitions(zelvo_host_update_core PRIVATE
  ZELVO_UPDATE_ENDPOINT="${ZELVO_UPDATE_ENDPOINT}" ZELVO_UPDATE_PUBKEY="${ZELVO_UPDATE_PUBKEY}")
target_link_libraries(zelvo_host_update_core PUBLIC zelvo_host_core zelvo::sodium nlohmann_json::nlohmann_json
  zelvo_warnings)

if(BUILD_TESTING)
  # Fakes only, no Qt.
  add_executable(zelvo_host_update_tests
    tests/update/semver_test.cpp
    tests/update/minisign_test.cpp
    tests/update/manifest_test.cpp
    tests/update/updater_test.cpp
    tests/update/update_worker_test.cpp
    tests/update/windows_installer_test.cpp
    tests/update/bridge_args_test.cpp
    tests/update/update_commands_test.cpp
    tests/update/minisign_fixture.cpp
  )
  target_include_directories(zelvo_host_update_tests PRIVATE tests)
  target_link_libraries(zelvo_host_update_tests PRIVATE zelvo_host_update_core GTest::gtest_main)
  gtest_discover_tests(zelvo_host_update_tests TEST_PREFIX "host.update." DISCOVERY_TIMEOUT 30)
endif()
