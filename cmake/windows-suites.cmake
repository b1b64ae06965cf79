# The test suites that the Windows cross build runs under wine: those that need nothing of
# Linux (no /proc, fork, shell, /dev/full, rlimits, Linux programs such as pngcheck, zbarimg or
# tinyproxy, no network namespace). A suite joins by its getid_test() name; every other suite
# is left out of the cross build.
set(GETID_WINDOWS_SUITES
  # core
  address_test qr_text_test json_text_test preferences_test
  qr_segments_test qr_mask_test qr_symbol_test qr_image_test lookup_outcome_test
  storage_windows_test theme_setting_test theme_setting_windows_test
  # device client: protocol pieces, then exchanges with the fake device on loopback
  status_line_test response_head_test url_test node_info_decoder_test gzip_stream_test
  client_chunked_test cookie_jar_test proxy_env_test socket_error_text_test
  client_requests_test client_failures_test client_decoding_test client_redirects_test
  client_limits_test client_cookies_test client_pool_test client_no_tls_test client_tls_test
  hostile_device_test
  # getid-cli
  cli_arguments_test cli_address_range_test cli_input_list_test cli_output_format_test
  cli_ordered_output_test cli_qr_command_test cli_lookup_run_test cli_windows_test
  cli_result_tally_test
  # the window and the save action, on Qt's offscreen platform
  window_scale_test window_scaled_test window_screens_test
  save_error_dialog_test save_german_test toolkit_texts_test
  window_ui_test save_dialog_test save_window_test theme_palette_test preferences_store_test)
