#One HTTP exchange that blocks its thread, with the caller 's limits: the social client' s and
#the cloud's transports stand on it.
sorv_add_library(sorv_blocking_http blocking_http.cpp)
    target_link_libraries(sorv_blocking_http PUBLIC Qt6::Core Qt6::Network)
