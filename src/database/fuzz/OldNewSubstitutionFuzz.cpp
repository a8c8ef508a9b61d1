// Fills a dataset's field and edit lists from the input and runs the
// :OLD_/:NEW_ substitution, twice:
// - over a statement that names every entry, run by SQLite, which must read
//   back each value exactly (no value may break out of its literal or be
//   searched for tokens again);
// - over the input's own statement text, whose result must stay within the
//   size of one literal per token (no growth without end).
//
// Input, split at '\n': the first line is the free statement; each further
// line is an entry, its first byte 'o' (field list) or anything else (edit
// list), then the name (its bytes mapped to letters, digits and '_'), 0x1F
// and the value.

#include "database/Dataset.h"
#include "database/SqliteDataset.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Reaches the lists that a query and an edit would fill.
class FuzzDataset : public dbiplus::SqliteDataset
{
public:
  using SqliteDataset::SqliteDataset;
  dbiplus::Fields& FieldList() { return m_fields; }
  dbiplus::Fields& EditList() { return m_edits; }
};

struct Connection
{
  testsupport::CTempFolder folder{"pemtar-oldnewfuzz"};
  dbiplus::SqliteDatabase db;
  std::unique_ptr<dbiplus::Dataset> reader;

  Connection()
  {
    db.SetHost(folder.Folder());
    db.SetDatabaseName("fuzz");
    if (db.Connect(true) != 1)
      abort();
    reader = db.CreateDataset();
  }
};

std::string NameOf(const std::string& bytes, size_t index)
{
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string name;
  for (const char c : bytes.substr(0, 12))
  {
    const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    name += word ? c : alphabet[static_cast<unsigned char>(c) % (sizeof(alphabet) - 1)];
  }
  // Distinct names, so each token names one entry.
  return name + "_" + std::to_string(index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Connection connection;
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> lines;
  for (size_t start = 0; start <= input.size();)
  {
    const size_t end = std::min(input.find('\n', start), input.size());
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  FuzzDataset ds(&connection.db);
  std::string named = "SELECT 0";
  std::vector<std::string> expected;
  size_t longest = 0;
  for (size_t i = 1; i < lines.size() && i < 16; ++i)
  {
    const std::string& line = lines[i];
    if (line.empty())
      continue;
    const size_t split = line.find('\x1f');
    const std::string nameBytes = line.substr(1, split == std::string::npos ? 0 : split - 1);
    std::string value = split == std::string::npos ? std::string() : line.substr(split + 1);
    // Statements reach SQLite as C strings.
    value.resize(strnlen(value.c_str(), value.size()));

    dbiplus::FieldEntry entry;
    entry.props.name = NameOf(nameBytes, i);
    entry.val.SetAsString(value);
    const bool old = line[0] == 'o';
    (old ? ds.FieldList() : ds.EditList()).push_back(entry);
    named += std::string(", ") + (old ? ":OLD_" : ":NEW_") + entry.props.name;
    expected.push_back(value);
    longest = std::max(longest, 2 * value.size() + 2);
  }

  const std::string substituted = ds.SubstituteOldNew(named);
  try
  {
    connection.reader->Query(substituted);
  }
  catch (const dbiplus::DbErrors&)
  {
    abort();
  }
  if (connection.reader->GetFieldCount() != static_cast<int>(expected.size()) + 1)
    abort();
  for (size_t i = 0; i < expected.size(); ++i)
  {
    if (connection.reader->FieldValueByIndex(static_cast<int>(i) + 1).GetAsString() != expected[i])
      abort();
  }

  const std::string& statement = lines[0];
  size_t tokens = 0;
  for (size_t pos = statement.find(':'); pos != std::string::npos;
       pos = statement.find(':', pos + 1))
    ++tokens;
  if (ds.SubstituteOldNew(statement).size() > statement.size() + tokens * longest)
    abort();
  return 0;
}
