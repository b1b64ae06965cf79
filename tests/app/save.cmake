find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
# Withdrawing root's power over permission bits: Linux capabilities; nothing on Windows.
if(WIN32)
  add_library(getid_permission_bits STATIC ${CMAKE_CURRENT_LIST_DIR}/permission_bits_windows.cpp)
else()
  add_library(getid_permission_bits STATIC ${CMAKE_CURRENT_LIST_DIR}/permission_bits_posix.cpp)
endif()
set(save_test_libs getid_save getid_core_qr getid_permission_bits PkgConfig::SPNG Qt6::Test)
getid_test(NAME save_action_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_action_test.cpp ${CMAKE_CURRENT_LIST_DIR}/save_test_main.cpp
           LIBS ${save_test_libs})
target_include_directories(save_action_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../core)
getid_test(NAME save_dialog_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_dialog_test.cpp ${CMAKE_CURRENT_LIST_DIR}/save_test_main.cpp
           LIBS ${save_test_libs})
getid_test(NAME save_error_dialog_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_error_dialog_test.cpp ${CMAKE_CURRENT_LIST_DIR}/save_test_main.cpp
           LIBS ${save_test_libs})
getid_test(NAME save_german_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_german_test.cpp ${CMAKE_CURRENT_LIST_DIR}/save_german_main.cpp
           LIBS ${save_test_libs})
getid_test(NAME toolkit_texts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_texts_test.cpp
           LIBS getid_toolkit_texts)
# The save action in the real window, after lookups that stopped at different steps.
getid_test(NAME save_window_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp
           LIBS getid_app_lib ${save_test_libs} Qt6::GuiPrivate)
target_include_directories(save_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../core)

getid_test(NAME preferences_store_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_store_test.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/save_test_main.cpp
           LIBS getid_app_lib Qt6::Test)
