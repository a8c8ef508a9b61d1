// libssh, opened privately (RTLD_LOCAL) on the first sftp:// use: it and the
// crypto and Kerberos libraries behind it are not mapped at every start.
// Kept local, its exports cannot stand in for those of the other libssh
// build FFmpeg brings in, nor those for it. LazySshForwarders.inl defines the
// entry points.

#include "core/LazyLibrary.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

LAZY_LIBRARY(Ssh, PEMTAR_SSH_LIBRARY, "SFTP")

#include "filesystem/protocols/LazySshForwarders.inl"
