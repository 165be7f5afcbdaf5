# The keychain over the Secret Service (libsecret). No plain-text fallback: without libsecret the
# keychain library is not built, and neither is anything that stores a secret.
if(TARGET PkgConfig::libsecret_1)
  sorv_add_library(sorv_keychain keychain.cpp)
  target_link_libraries(sorv_keychain PUBLIC Qt6::Core PRIVATE PkgConfig::libsecret_1)
  # glib names a struct member "signals"
  target_compile_definitions(sorv_keychain PRIVATE QT_NO_KEYWORDS)
endif()
