// Written by tools/make-lazy-ffmpeg from libbluray's headers; do not edit.

// libbluray/bluray.h, libbluray/filesystem.h, libbluray/log_control.h
LAZY_FORWARD(Bluray(), int64_t, bd_chapter_pos, 0, (BLURAY * bd, unsigned chapter), (bd, chapter))
LAZY_FORWARD_VOID(Bluray(), bd_close, (BLURAY * bd), (bd))
LAZY_FORWARD_VOID(Bluray(), bd_free_title_info, (BLURAY_TITLE_INFO * title_info), (title_info))
LAZY_FORWARD(Bluray(), unsigned, bd_get_current_angle, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), uint32_t, bd_get_current_chapter, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), uint32_t, bd_get_current_title, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), uint32_t, bd_get_debug_mask, 0, (void), ())
LAZY_FORWARD(Bluray(), const BLURAY_DISC_INFO*, bd_get_disc_info, nullptr, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), int, bd_get_event, 0, (BLURAY * bd, BD_EVENT* event), (bd, event))
LAZY_FORWARD(Bluray(), BLURAY_TITLE_INFO*, bd_get_playlist_info, nullptr,
             (BLURAY * bd, uint32_t playlist, unsigned angle), (bd, playlist, angle))
LAZY_FORWARD(Bluray(), BLURAY_TITLE_INFO*, bd_get_title_info, nullptr,
             (BLURAY * bd, uint32_t title_idx, unsigned angle), (bd, title_idx, angle))
LAZY_FORWARD(Bluray(), uint64_t, bd_get_title_size, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), uint32_t, bd_get_titles, 0,
             (BLURAY * bd, uint8_t flags, uint32_t min_title_length), (bd, flags, min_title_length))
LAZY_FORWARD(Bluray(), int, bd_menu_call, 0, (BLURAY * bd, int64_t pts), (bd, pts))
LAZY_FORWARD(Bluray(), int, bd_mouse_select, 0, (BLURAY * bd, int64_t pts, uint16_t x, uint16_t y),
             (bd, pts, x, y))
LAZY_FORWARD(Bluray(), BLURAY*, bd_open, nullptr,
             (const char* device_path, const char* keyfile_path), (device_path, keyfile_path))
LAZY_FORWARD(Bluray(), int, bd_play, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), int, bd_read, 0, (BLURAY * bd, unsigned char* buf, int len), (bd, buf, len))
LAZY_FORWARD(Bluray(), int, bd_read_ext, 0,
             (BLURAY * bd, unsigned char* buf, int len, BD_EVENT* event), (bd, buf, len, event))
LAZY_FORWARD(Bluray(), int, bd_read_skip_still, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), BD_DIR_OPEN, bd_register_dir, nullptr, (BD_DIR_OPEN p), (p))
LAZY_FORWARD(Bluray(), BD_FILE_OPEN, bd_register_file, nullptr, (BD_FILE_OPEN p), (p))
LAZY_FORWARD_VOID(Bluray(), bd_register_overlay_proc,
                  (BLURAY * bd, void* handle, bd_overlay_proc_f func), (bd, handle, func))
LAZY_FORWARD_VOID(Bluray(), bd_seamless_angle_change, (BLURAY * bd, unsigned angle), (bd, angle))
LAZY_FORWARD(Bluray(), int64_t, bd_seek, 0, (BLURAY * bd, uint64_t pos), (bd, pos))
LAZY_FORWARD(Bluray(), int64_t, bd_seek_chapter, 0, (BLURAY * bd, unsigned chapter), (bd, chapter))
LAZY_FORWARD(Bluray(), int64_t, bd_seek_mark, 0, (BLURAY * bd, unsigned mark), (bd, mark))
LAZY_FORWARD(Bluray(), int64_t, bd_seek_time, 0, (BLURAY * bd, uint64_t tick), (bd, tick))
LAZY_FORWARD(Bluray(), int, bd_select_angle, 0, (BLURAY * bd, unsigned angle), (bd, angle))
LAZY_FORWARD(Bluray(), int, bd_select_playlist, 0, (BLURAY * bd, uint32_t playlist), (bd, playlist))
LAZY_FORWARD(Bluray(), int, bd_select_title, 0, (BLURAY * bd, uint32_t title), (bd, title))
LAZY_FORWARD_VOID(Bluray(), bd_set_debug_handler, (BD_LOG_FUNC handler), (handler))
LAZY_FORWARD_VOID(Bluray(), bd_set_debug_mask, (uint32_t mask), (mask))
LAZY_FORWARD(Bluray(), int, bd_set_player_setting, 0, (BLURAY * bd, uint32_t idx, uint32_t value),
             (bd, idx, value))
LAZY_FORWARD(Bluray(), int, bd_set_player_setting_str, 0,
             (BLURAY * bd, uint32_t idx, const char* value), (bd, idx, value))
LAZY_FORWARD(Bluray(), uint64_t, bd_tell, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), uint64_t, bd_tell_time, 0, (BLURAY * bd), (bd))
LAZY_FORWARD(Bluray(), int, bd_user_input, 0, (BLURAY * bd, int64_t pts, uint32_t key),
             (bd, pts, key))
