add_library(getid_toolkit_texts STATIC toolkit_texts.cpp)
target_include_directories(getid_toolkit_texts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(getid_toolkit_texts PUBLIC Qt6::Core PRIVATE getid_core_text)
