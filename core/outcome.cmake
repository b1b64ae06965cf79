# The umbrella both front ends link: what a lookup shows, built from the core parts.
add_library(getid_core STATIC ${CMAKE_CURRENT_LIST_DIR}/lookup_outcome.cpp)
target_include_directories(getid_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_core PUBLIC getid_core_text getid_core_qr getid_core_prefs)
