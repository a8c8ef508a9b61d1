// libnfs, loaded on first use: only nfs:// paths need it. This file gives
// the NFS connection the entry points it calls, each forwarding to the
// library opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <cerrno>
#include <cstdint>

extern "C"
{
#include <nfsc/libnfs-raw-mount.h>
#include <nfsc/libnfs.h>
}

LAZY_LIBRARY(Nfs, PEMTAR_NFS_LIBRARY, "NFS")

// Without the library a call fails as the library's own calls fail: null or
// -ENOSYS, or does nothing.
#define NFS_FORWARD(result, name, failure, params, args)                                           \
  LAZY_FORWARD(Nfs(), result, name, failure, params, args)
#define NFS_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Nfs(), name, params, args)

NFS_FORWARD(struct exportnode*, mount_getexports, nullptr, (const char* server), (server))
NFS_FORWARD_VOID(mount_free_export_list, (struct exportnode * exports), (exports))
NFS_FORWARD(struct nfs_server_list*, nfs_find_local_servers, nullptr, (void), ())
NFS_FORWARD_VOID(free_nfs_srvr_list, (struct nfs_server_list * list), (list))
NFS_FORWARD(struct nfs_context*, nfs_init_context, nullptr, (void), ())
NFS_FORWARD_VOID(nfs_destroy_context, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(uint64_t, nfs_get_readmax, 0, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(uint64_t, nfs_get_writemax, 0, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(char*, nfs_get_error, nullptr, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(int, nfs_mount, -ENOSYS,
            (struct nfs_context * nfs, const char* server, const char* exportName),
            (nfs, server, exportName))
NFS_FORWARD(int, nfs_opendir, -ENOSYS,
            (struct nfs_context * nfs, const char* path, struct nfsdir** dir), (nfs, path, dir))
NFS_FORWARD(struct nfsdirent*, nfs_readdir, nullptr, (struct nfs_context * nfs, struct nfsdir* dir),
            (nfs, dir))
NFS_FORWARD_VOID(nfs_closedir, (struct nfs_context * nfs, struct nfsdir* dir), (nfs, dir))
NFS_FORWARD(int, nfs_stat64, -ENOSYS,
            (struct nfs_context * nfs, const char* path, struct nfs_stat_64* record),
            (nfs, path, record))
NFS_FORWARD(int, nfs_readlink, -ENOSYS,
            (struct nfs_context * nfs, const char* path, char* buffer, int size),
            (nfs, path, buffer, size))
NFS_FORWARD(int, nfs_open, -ENOSYS,
            (struct nfs_context * nfs, const char* path, int flags, struct nfsfh** file),
            (nfs, path, flags, file))
NFS_FORWARD(int, nfs_creat, -ENOSYS,
            (struct nfs_context * nfs, const char* path, int mode, struct nfsfh** file),
            (nfs, path, mode, file))
NFS_FORWARD(int, nfs_close, -ENOSYS, (struct nfs_context * nfs, struct nfsfh* file), (nfs, file))
NFS_FORWARD(int, nfs_read, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t count, void* buffer),
            (nfs, file, count, buffer))
NFS_FORWARD(int, nfs_write, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t count, const void* buffer),
            (nfs, file, count, buffer))
NFS_FORWARD(int, nfs_lseek, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, int64_t offset, int whence,
             uint64_t* position),
            (nfs, file, offset, whence, position))
NFS_FORWARD(int, nfs_ftruncate, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t length), (nfs, file, length))
NFS_FORWARD(int, nfs_unlink, -ENOSYS, (struct nfs_context * nfs, const char* path), (nfs, path))
NFS_FORWARD(int, nfs_mkdir, -ENOSYS, (struct nfs_context * nfs, const char* path), (nfs, path))
NFS_FORWARD(int, nfs_rmdir, -ENOSYS, (struct nfs_context * nfs, const char* path), (nfs, path))
NFS_FORWARD(int, nfs_rename, -ENOSYS,
            (struct nfs_context * nfs, const char* oldPath, const char* newPath),
            (nfs, oldPath, newPath))
