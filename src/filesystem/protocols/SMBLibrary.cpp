// libsmbclient, loaded on first use. The library and the hundred-odd Samba
// libraries it needs would otherwise be mapped and searched for symbols at
// every start, whether a share is ever opened or not. This file gives the
// program the few entry points it calls, each forwarding to the library
// opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <cerrno>
#include <libsmbclient.h>

LAZY_LIBRARY(Smb, PEMTAR_SMBCLIENT_LIBRARY, "SMB")

// Without the library a call fails as the library's own calls fail: null or
// -1 with errno ENOSYS.
#define SMB_FORWARD(result, name, failure, params, args)                                           \
  LAZY_FORWARD(Smb(), result, name, (errno = ENOSYS, failure), params, args)
#define SMB_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Smb(), name, params, args)

SMB_FORWARD(SMBCCTX*, smbc_new_context, nullptr, (void), ())
SMB_FORWARD(SMBCCTX*, smbc_init_context, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(int, smbc_free_context, -1, (SMBCCTX * c, int shutdown), (c, shutdown))
SMB_FORWARD(void*, smbc_getOptionUserData, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD_VOID(smbc_setOptionUserData, (SMBCCTX * c, void* data), (c, data))
SMB_FORWARD_VOID(smbc_setOptionNoAutoAnonymousLogin, (SMBCCTX * c, smbc_bool b), (c, b))
SMB_FORWARD_VOID(smbc_setOptionDebugToStderr, (SMBCCTX * c, smbc_bool b), (c, b))
SMB_FORWARD(smbc_bool, smbc_setOptionProtocols, false,
            (SMBCCTX * c, const char* minProto, const char* maxProto), (c, minProto, maxProto))
SMB_FORWARD_VOID(smbc_setDebug, (SMBCCTX * c, int debug), (c, debug))
SMB_FORWARD_VOID(smbc_setTimeout, (SMBCCTX * c, int timeout), (c, timeout))
SMB_FORWARD_VOID(smbc_setFunctionAuthDataWithContext,
                 (SMBCCTX * c, smbc_get_auth_data_with_context_fn fn), (c, fn))
SMB_FORWARD_VOID(smbc_setFunctionAddCachedServer, (SMBCCTX * c, smbc_add_cached_srv_fn fn), (c, fn))
SMB_FORWARD_VOID(smbc_setFunctionGetCachedServer, (SMBCCTX * c, smbc_get_cached_srv_fn fn), (c, fn))
SMB_FORWARD_VOID(smbc_setFunctionRemoveCachedServer, (SMBCCTX * c, smbc_remove_cached_srv_fn fn),
                 (c, fn))
SMB_FORWARD_VOID(smbc_setFunctionPurgeCachedServers, (SMBCCTX * c, smbc_purge_cached_fn fn),
                 (c, fn))
SMB_FORWARD(smbc_remove_unused_server_fn, smbc_getFunctionRemoveUnusedServer, nullptr,
            (SMBCCTX * c), (c))
SMB_FORWARD(smbc_opendir_fn, smbc_getFunctionOpendir, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_closedir_fn, smbc_getFunctionClosedir, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_readdir_fn, smbc_getFunctionReaddir, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_readdirplus_fn, smbc_getFunctionReaddirPlus, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_stat_fn, smbc_getFunctionStat, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_mkdir_fn, smbc_getFunctionMkdir, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_rmdir_fn, smbc_getFunctionRmdir, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_unlink_fn, smbc_getFunctionUnlink, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_rename_fn, smbc_getFunctionRename, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_getxattr_fn, smbc_getFunctionGetxattr, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_setxattr_fn, smbc_getFunctionSetxattr, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_open_fn, smbc_getFunctionOpen, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_read_fn, smbc_getFunctionRead, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_write_fn, smbc_getFunctionWrite, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_lseek_fn, smbc_getFunctionLseek, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_fstat_fn, smbc_getFunctionFstat, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_ftruncate_fn, smbc_getFunctionFtruncate, nullptr, (SMBCCTX * c), (c))
SMB_FORWARD(smbc_close_fn, smbc_getFunctionClose, nullptr, (SMBCCTX * c), (c))

// The header declares the threads' set-up outside its extern "C" block: the
// program names it with C++ linkage, the library exports it with C's.
void smbc_thread_posix(void)
{
  using Function = void (*)();
  static const Function real = Smb().Resolve<Function>("smbc_thread_posix");
  if (real != nullptr)
    real();
}
