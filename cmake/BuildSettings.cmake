# Settings fixed at build time.
set(QM_SOCIAL_APP_ID "123456789012345" CACHE STRING "The application's identifier with the social network (fifteen decimal digits)")
if(NOT QM_SOCIAL_APP_ID MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "QM_SOCIAL_APP_ID must be fifteen decimal digits, not '${QM_SOCIAL_APP_ID}'")
endif()

set(QM_SCRIPT_BUNDLE "${CMAKE_SOURCE_DIR}/samples/main.jsbundle" CACHE FILEPATH "The script bundle that the application package carries as main.jsbundle")
if(NOT EXISTS "${QM_SCRIPT_BUNDLE}")
  message(FATAL_ERROR "QM_SCRIPT_BUNDLE names no file: '${QM_SCRIPT_BUNDLE}'")
endif()

set(QM_PACKAGE_DIR "${CMAKE_BINARY_DIR}/Quillmarsh.app")
set(QM_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_SOURCE_DIR}/resources/BuildSettings.h.in ${QM_GENERATED_DIR}/BuildSettings.h @ONLY)
