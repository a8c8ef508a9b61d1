// libnfs, loaded on first use: only nfs:// paths need it. This file gives
// the NFS connection the entry points it calls, each forwarding to the
// library opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <cerrno>
#include <cstdint>

// These headers are included, though the library itself is opened at run time, because the
// forwarders defined below take the library's own names. The earlier declarations give those
// definitions C linkage even outside this block, so callers that include the same headers link to
// them. They also let the compiler check each one: a parameter list or return type that differs
// from the header's is a conflicting declaration of a C function, not a silent overload. A new
// forwarder therefore needs its header here first.
extern "C"
{
// First: the others need its EXTERN.
#include <nfsc/libnfs.h>

#include <nfsc/libnfs-raw-mount.h>
#include <nfsc/libnfs-raw.h>
}

// The failure values in the list below fit the waiting code in NfsConnection.cpp. An asynchronous
// call must fail with a non-zero value: Await takes -ENOSYS as never queued, frees the record and
// returns at once, while 0 would make it wait for a callback that cannot come. A null
// rpc_init_context yields an empty export list, so Connect stops before it makes a context. A
// descriptor of -1 is one that poll ignores. NFS_ASYNC_PATH fits calls that take just a context
// and a path before the callback, NFS_ASYNC_FILE those with a handle instead.
LAZY_LIBRARY(Nfs, PEMTAR_NFS_LIBRARY, "NFS")

// Without the library a call fails as the library's own calls fail: null or
// -ENOSYS, or does nothing.
#define NFS_FORWARD(result, name, failure, params, args)                                           \
  LAZY_FORWARD(Nfs(), result, name, failure, params, args)
#define NFS_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Nfs(), name, params, args)

#define NFS_ASYNC_PATH(name)                                                                       \
  NFS_FORWARD(int, name, -ENOSYS,                                                                  \
              (struct nfs_context * nfs, const char* path, nfs_cb cb, void* privateData),          \
              (nfs, path, cb, privateData))
#define NFS_ASYNC_FILE(name)                                                                       \
  NFS_FORWARD(int, name, -ENOSYS,                                                                  \
              (struct nfs_context * nfs, struct nfsfh * file, nfs_cb cb, void* privateData),       \
              (nfs, file, cb, privateData))

NFS_FORWARD(struct rpc_context*, rpc_init_context, nullptr, (void), ())
NFS_FORWARD_VOID(rpc_destroy_context, (struct rpc_context * rpc), (rpc))
NFS_FORWARD(int, rpc_get_fd, -1, (struct rpc_context * rpc), (rpc))
NFS_FORWARD(int, rpc_which_events, 0, (struct rpc_context * rpc), (rpc))
NFS_FORWARD(int, rpc_service, -1, (struct rpc_context * rpc, int revents), (rpc, revents))
NFS_FORWARD(int, mount_getexports_async, -ENOSYS,
            (struct rpc_context * rpc, const char* server, rpc_cb cb, void* privateData),
            (rpc, server, cb, privateData))
NFS_FORWARD(struct nfs_server_list*, nfs_find_local_servers, nullptr, (void), ())
NFS_FORWARD_VOID(free_nfs_srvr_list, (struct nfs_server_list * list), (list))
NFS_FORWARD(struct nfs_context*, nfs_init_context, nullptr, (void), ())
NFS_FORWARD_VOID(nfs_destroy_context, (struct nfs_context * nfs), (nfs))
NFS_FORWARD_VOID(nfs_set_timeout, (struct nfs_context * nfs, int milliseconds), (nfs, milliseconds))
NFS_FORWARD(int, nfs_get_fd, -1, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(int, nfs_which_events, 0, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(int, nfs_service, -1, (struct nfs_context * nfs, int revents), (nfs, revents))
NFS_FORWARD(uint64_t, nfs_get_readmax, 0, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(uint64_t, nfs_get_writemax, 0, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(char*, nfs_get_error, nullptr, (struct nfs_context * nfs), (nfs))
NFS_FORWARD(int, nfs_mount_async, -ENOSYS,
            (struct nfs_context * nfs, const char* server, const char* exportName, nfs_cb cb,
             void* privateData),
            (nfs, server, exportName, cb, privateData))
NFS_ASYNC_PATH(nfs_opendir_async)
NFS_FORWARD(struct nfsdirent*, nfs_readdir, nullptr, (struct nfs_context * nfs, struct nfsdir* dir),
            (nfs, dir))
NFS_FORWARD_VOID(nfs_closedir, (struct nfs_context * nfs, struct nfsdir* dir), (nfs, dir))
NFS_ASYNC_PATH(nfs_stat64_async)
NFS_ASYNC_PATH(nfs_readlink_async)
NFS_FORWARD(int, nfs_open_async, -ENOSYS,
            (struct nfs_context * nfs, const char* path, int flags, nfs_cb cb, void* privateData),
            (nfs, path, flags, cb, privateData))
NFS_FORWARD(int, nfs_creat_async, -ENOSYS,
            (struct nfs_context * nfs, const char* path, int mode, nfs_cb cb, void* privateData),
            (nfs, path, mode, cb, privateData))
NFS_ASYNC_FILE(nfs_close_async)
NFS_FORWARD(int, nfs_read_async, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t count, nfs_cb cb,
             void* privateData),
            (nfs, file, count, cb, privateData))
NFS_FORWARD(int, nfs_write_async, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t count, const void* buffer,
             nfs_cb cb, void* privateData),
            (nfs, file, count, buffer, cb, privateData))
NFS_FORWARD(int, nfs_lseek_async, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, int64_t offset, int whence, nfs_cb cb,
             void* privateData),
            (nfs, file, offset, whence, cb, privateData))
NFS_FORWARD(int, nfs_ftruncate_async, -ENOSYS,
            (struct nfs_context * nfs, struct nfsfh* file, uint64_t length, nfs_cb cb,
             void* privateData),
            (nfs, file, length, cb, privateData))
NFS_ASYNC_PATH(nfs_unlink_async)
NFS_ASYNC_PATH(nfs_mkdir_async)
NFS_ASYNC_PATH(nfs_rmdir_async)
NFS_FORWARD(int, nfs_rename_async, -ENOSYS,
            (struct nfs_context * nfs, const char* oldPath, const char* newPath, nfs_cb cb,
             void* privateData),
            (nfs, oldPath, newPath, cb, privateData))
