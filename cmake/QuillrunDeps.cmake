# Imported targets for the libraries scripts/setup-deps builds into its cache.
if(NOT QUILLRUN_DEPS_PREFIX OR NOT EXISTS ${QUILLRUN_DEPS_PREFIX}/lib)
  message(FATAL_ERROR "QUILLRUN_DEPS_PREFIX must name the prefix printed by scripts/setup-deps")
endif()

set(_deps_inc ${QUILLRUN_DEPS_PREFIX}/include)
set(_deps_lib ${QUILLRUN_DEPS_PREFIX}/lib)

add_library(deps_openssl INTERFACE)
target_include_directories(deps_openssl SYSTEM INTERFACE ${_deps_inc})
target_link_libraries(deps_openssl INTERFACE ${_deps_lib}/libssl.a ${_deps_lib}/libcrypto.a z ws2_32 crypt32 bcrypt)

add_library(deps_curl INTERFACE)
target_include_directories(deps_curl SYSTEM INTERFACE ${_deps_inc})
target_link_libraries(deps_curl INTERFACE ${_deps_lib}/libcurl.a deps_openssl)

add_library(deps_jsoncpp INTERFACE)
target_include_directories(deps_jsoncpp SYSTEM INTERFACE ${_deps_inc})
target_link_libraries(deps_jsoncpp INTERFACE ${_deps_lib}/libjsoncpp.a)

add_library(deps_tinyxml INTERFACE)
target_include_directories(deps_tinyxml SYSTEM INTERFACE ${_deps_inc})
target_link_libraries(deps_tinyxml INTERFACE ${_deps_lib}/libtinyxml.a)

# The 16-bit library only, linked statically.
add_library(deps_pcre2 INTERFACE)
target_include_directories(deps_pcre2 SYSTEM INTERFACE ${_deps_inc})
target_compile_definitions(deps_pcre2 INTERFACE PCRE2_STATIC)
target_link_libraries(deps_pcre2 INTERFACE ${_deps_lib}/libpcre2-16.a)

add_library(deps::openssl ALIAS deps_openssl)
add_library(deps::curl ALIAS deps_curl)
add_library(deps::jsoncpp ALIAS deps_jsoncpp)
add_library(deps::tinyxml ALIAS deps_tinyxml)
add_library(deps::pcre2 ALIAS deps_pcre2)
