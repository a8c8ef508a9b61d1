// Puts arbitrary text through the statement formatting as a quoted ("%s",
// "%q") and a quoting ("%Q") argument, runs the statement and checks that
// SQLite reads back exactly the text: no input may end its literal early or
// add SQL of its own, nor lose a byte when it is bound instead.
//
// Input: the text (up to its first zero byte, as a C string argument ends).

#include "database/Dataset.h"
#include "database/SqliteDataset.h"
#include "testsupport/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

struct Connection
{
  testsupport::CTempFolder folder{"pemtar-sqlfuzz"};
  dbiplus::SqliteDatabase db;
  std::unique_ptr<dbiplus::Dataset> ds;

  Connection()
  {
    db.SetHost(folder.Folder());
    db.SetDatabaseName("fuzz");
    if (db.Connect(true) != 1)
      abort();
    ds = db.CreateDataset();
  }
};

void Check(dbiplus::Dataset& ds, const std::string& statement, const std::string& expected)
{
  try
  {
    ds.Query(statement);
  }
  catch (const dbiplus::DbErrors&)
  {
    abort(); // a well-quoted literal always parses
  }
  if (ds.GetRowCount() != 1 || ds.GetFieldCount() != 1)
    abort();
  if (ds.FieldValueByIndex(0).GetAsString() != expected)
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Connection connection;
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));

  dbiplus::Dataset& ds = *connection.ds;
  Check(ds, connection.db.Prepare("SELECT '%s'", text.c_str()), text);
  Check(ds, connection.db.Prepare("SELECT '%q' AS v", text.c_str()), text);
  Check(ds, connection.db.Prepare("SELECT %Q", text.c_str()), text);
  // In a where part the literal is bound to a compiled statement.
  Check(ds,
        connection.db.Prepare("SELECT v FROM (SELECT '%s' AS v) WHERE v = '%s'", text.c_str(),
                              text.c_str()),
        text);
  return 0;
}
