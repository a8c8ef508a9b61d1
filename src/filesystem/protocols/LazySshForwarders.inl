// Written by tools/make-lazy-ffmpeg from libssh's headers; do not edit.

// libssh/libssh.h, libssh/sftp.h
LAZY_FORWARD_VOID(Ssh(), sftp_attributes_free, (sftp_attributes file), (file))
LAZY_FORWARD(Ssh(), int, sftp_close, SSH_ERROR, (sftp_file file), (file))
LAZY_FORWARD(Ssh(), int, sftp_closedir, SSH_ERROR, (sftp_dir dir), (dir))
LAZY_FORWARD(Ssh(), int, sftp_dir_eof, 1, (sftp_dir dir), (dir))
LAZY_FORWARD_VOID(Ssh(), sftp_file_set_blocking, (sftp_file handle), (handle))
LAZY_FORWARD_VOID(Ssh(), sftp_free, (sftp_session sftp), (sftp))
LAZY_FORWARD(Ssh(), int, sftp_get_error, SSH_ERROR, (sftp_session sftp), (sftp))
LAZY_FORWARD(Ssh(), int, sftp_init, SSH_ERROR, (sftp_session sftp), (sftp))
LAZY_FORWARD(Ssh(), sftp_session, sftp_new, nullptr, (ssh_session session), (session))
LAZY_FORWARD(Ssh(), sftp_file, sftp_open, nullptr,
             (sftp_session session, const char* file, int accesstype, mode_t mode),
             (session, file, accesstype, mode))
LAZY_FORWARD(Ssh(), sftp_dir, sftp_opendir, nullptr, (sftp_session session, const char* path),
             (session, path))
LAZY_FORWARD(Ssh(), ssize_t, sftp_read, SSH_ERROR, (sftp_file file, void* buf, size_t count),
             (file, buf, count))
LAZY_FORWARD(Ssh(), sftp_attributes, sftp_readdir, nullptr, (sftp_session session, sftp_dir dir),
             (session, dir))
LAZY_FORWARD(Ssh(), int, sftp_seek64, SSH_ERROR, (sftp_file file, uint64_t new_offset),
             (file, new_offset))
LAZY_FORWARD(Ssh(), sftp_attributes, sftp_stat, nullptr, (sftp_session session, const char* path),
             (session, path))
LAZY_FORWARD(Ssh(), uint64_t, sftp_tell64, 0, (sftp_file file), (file))
LAZY_FORWARD_VOID(Ssh(), ssh_clean_pubkey_hash, (unsigned char** hash), (hash))
LAZY_FORWARD(Ssh(), int, ssh_connect, SSH_ERROR, (ssh_session session), (session))
LAZY_FORWARD_VOID(Ssh(), ssh_disconnect, (ssh_session session), (session))
LAZY_FORWARD_VOID(Ssh(), ssh_free, (ssh_session session), (session))
LAZY_FORWARD(Ssh(), const char*, ssh_get_error, "", (void* error), (error))
LAZY_FORWARD(Ssh(), char*, ssh_get_fingerprint_hash, nullptr,
             (enum ssh_publickey_hash_type type, unsigned char* hash, size_t len),
             (type, hash, len))
LAZY_FORWARD(Ssh(), int, ssh_get_publickey_hash, SSH_ERROR,
             (const ssh_key key, enum ssh_publickey_hash_type type, unsigned char** hash,
              size_t* hlen),
             (key, type, hash, hlen))
LAZY_FORWARD(Ssh(), int, ssh_get_server_publickey, SSH_ERROR, (ssh_session session, ssh_key* key),
             (session, key))
LAZY_FORWARD(Ssh(), int, ssh_is_connected, 0, (ssh_session session), (session))
LAZY_FORWARD_VOID(Ssh(), ssh_key_free, (ssh_key key), (key))
LAZY_FORWARD(Ssh(), ssh_session, ssh_new, nullptr, (void), ())
LAZY_FORWARD(Ssh(), int, ssh_options_set, SSH_ERROR,
             (ssh_session session, enum ssh_options_e type, const void* value),
             (session, type, value))
LAZY_FORWARD(Ssh(), enum ssh_known_hosts_e, ssh_session_is_known_server, SSH_KNOWN_HOSTS_ERROR,
             (ssh_session session), (session))
LAZY_FORWARD(Ssh(), int, ssh_session_update_known_hosts, SSH_ERROR, (ssh_session session),
             (session))
LAZY_FORWARD_VOID(Ssh(), ssh_string_free_char, (char* s), (s))
LAZY_FORWARD(Ssh(), int, ssh_userauth_list, 0, (ssh_session session, const char* username),
             (session, username))
LAZY_FORWARD(Ssh(), int, ssh_userauth_none, SSH_ERROR, (ssh_session session, const char* username),
             (session, username))
LAZY_FORWARD(Ssh(), int, ssh_userauth_password, SSH_ERROR,
             (ssh_session session, const char* username, const char* password),
             (session, username, password))
LAZY_FORWARD(Ssh(), int, ssh_userauth_publickey_auto, SSH_ERROR,
             (ssh_session session, const char* username, const char* passphrase),
             (session, username, passphrase))
