# The family's cloud sync: zones, batched saves with retries, zone changes with stored tokens,
# assets and shares, over a CouchDB-protocol server. Nothing in the app calls it. It keeps the
# account's password in the keychain, so it is built only where the keychain is.
if(TARGET sorv_keychain)
  sorv_add_library(sorv_cloud
    cloud_zone.cpp
    cloud_error.cpp
    cloud_share.cpp
    pellimar_cloud.cpp
    cloud_change_feed.cpp
    cloud_http.cpp
    cloud_couch_documents.cpp
    cloud_couch_backend.cpp
  )
  target_link_libraries(sorv_cloud PUBLIC sorv_platform sorv_keychain Qt6::Core PRIVATE sorv_thread_handoff sorv_blocking_http Qt6::Network)
endif()
