// The MariaDB client library, loaded on first use: only a library kept on a
// MySQL server needs it, so the default SQLite set-up never maps it. This
// file gives the MySQL engine the entry points it calls, each forwarding to
// the library opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <errmsg.h>
#include <mysql.h>

LAZY_LIBRARY(Client, PEMTAR_MARIADB_LIBRARY, "MySQL")

// Without the library a call fails as the library's own calls fail: null, a
// non-zero status or CR_UNKNOWN_ERROR; mysql_init's null is the engine's
// "cannot allocate a connection".
#define MYSQL_FORWARD(result, name, failure, params, args)                                         \
  LAZY_FORWARD(Client(), result, name, failure, params, args)
#define MYSQL_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Client(), name, params, args)

MYSQL_FORWARD(MYSQL*, mysql_init, nullptr, (MYSQL * mysql), (mysql))
MYSQL_FORWARD_VOID(mysql_close, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(int, mysql_ssl_set, 1,
              (MYSQL * mysql, const char* key, const char* cert, const char* ca, const char* caPath,
               const char* cipher),
              (mysql, key, cert, ca, caPath, cipher))
MYSQL_FORWARD(int, mysql_options, 1, (MYSQL * mysql, enum mysql_option option, const void* arg),
              (mysql, option, arg))
MYSQL_FORWARD(MYSQL*, mysql_real_connect, nullptr,
              (MYSQL * mysql, const char* host, const char* user, const char* password,
               const char* database, unsigned int port, const char* socket, unsigned long flags),
              (mysql, host, user, password, database, port, socket, flags))
MYSQL_FORWARD(int, mysql_set_character_set, 1, (MYSQL * mysql, const char* name), (mysql, name))
MYSQL_FORWARD(int, mysql_select_db, 1, (MYSQL * mysql, const char* database), (mysql, database))
MYSQL_FORWARD(int, mysql_ping, 1, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(unsigned int, mysql_errno, CR_UNKNOWN_ERROR, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(const char*, mysql_error, "the MySQL client library is not available",
              (MYSQL * mysql), (mysql))
MYSQL_FORWARD(int, mysql_real_query, 1, (MYSQL * mysql, const char* query, unsigned long length),
              (mysql, query, length))
MYSQL_FORWARD(unsigned long, mysql_real_escape_string, static_cast<unsigned long>(-1),
              (MYSQL * mysql, char* to, const char* from, unsigned long length),
              (mysql, to, from, length))
MYSQL_FORWARD(MYSQL_RES*, mysql_store_result, nullptr, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(MYSQL_RES*, mysql_use_result, nullptr, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(MYSQL_RES*, mysql_list_dbs, nullptr, (MYSQL * mysql, const char* wild), (mysql, wild))
MYSQL_FORWARD(MYSQL_RES*, mysql_list_tables, nullptr, (MYSQL * mysql, const char* wild),
              (mysql, wild))
MYSQL_FORWARD_VOID(mysql_free_result, (MYSQL_RES * result), (result))
MYSQL_FORWARD(unsigned int, mysql_num_fields, 0, (MYSQL_RES * result), (result))
MYSQL_FORWARD(my_ulonglong, mysql_num_rows, 0, (MYSQL_RES * result), (result))
MYSQL_FORWARD(MYSQL_FIELD*, mysql_fetch_fields, nullptr, (MYSQL_RES * result), (result))
MYSQL_FORWARD(MYSQL_ROW, mysql_fetch_row, nullptr, (MYSQL_RES * result), (result))
MYSQL_FORWARD(unsigned long*, mysql_fetch_lengths, nullptr, (MYSQL_RES * result), (result))
MYSQL_FORWARD(my_ulonglong, mysql_insert_id, 0, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(my_ulonglong, mysql_affected_rows, 0, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(my_bool, mysql_commit, 1, (MYSQL * mysql), (mysql))
MYSQL_FORWARD(my_bool, mysql_rollback, 1, (MYSQL * mysql), (mysql))
