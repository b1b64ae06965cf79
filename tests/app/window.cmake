getid_test(NAME window_scale_test
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_scale_test.cpp
           LIBS getid_app_lib)

set(window_test_main ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp)
getid_test(NAME window_ui_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_layout_test.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/window_keys_test.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/window_entries_test.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/window_queue_test.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/window_start_test.cpp ${window_test_main}
           LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)
add_dependencies(window_ui_test getid)  # started as a child process

getid_test(NAME window_lookup_test OWN_MAIN NETNS
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_lookup_test.cpp ${window_test_main}
           LIBS getid_app_lib getid_fake_device Qt6::Test Qt6::GuiPrivate)

getid_test(NAME window_scaled_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_scaled_test.cpp
           LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)

getid_test(NAME window_screens_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_screens_test.cpp
           LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)

getid_test(NAME window_x11_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_x11_test.cpp ${CMAKE_CURRENT_LIST_DIR}/x_test_main.cpp
           LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)

getid_test(NAME theme_palette_test
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_palette_test.cpp
           LIBS getid_app_lib)

getid_test(NAME window_wm_test OWN_MAIN
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_wm_test.cpp ${CMAKE_CURRENT_LIST_DIR}/x_test_main.cpp
           LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)

if(NOT WIN32)  # nft and fork
  getid_test(NAME window_lossy_link_test OWN_MAIN NETNS
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_lossy_link_test.cpp ${window_test_main}
             LIBS getid_app_lib getid_fake_device Qt6::Test Qt6::GuiPrivate)
endif()

if(NOT WIN32)  # fork, SIGKILL and inotify
  getid_test(NAME window_kill_test OWN_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_kill_test.cpp ${window_test_main}
             LIBS getid_app_lib Qt6::Test Qt6::GuiPrivate)
endif()
