/*
 * Decodes a binary property list with libplist into an AirPlayPlayList. ReadBinaryPlayList resets
 * the result, parses the bytes and owns the parsed tree, then reads the known keys through
 * ReadReal and ReadString, whose return values say whether a key was present.
 */
#include "network/airplay/BinaryPlist.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace
{

struct PlistFree
{
  void operator()(plist_t node) const { plist_free(node); }
};

// True means the key exists, not that it held a number: another node type gives true with 0.0,
// while a missing key leaves the caller's default.
bool ReadReal(plist_t dict, const char* key, double& value)
{
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr)
    return false;
  value = 0.0;
  if (plist_get_node_type(node) == PLIST_REAL)
    plist_get_real_val(node, &value);
  else if (plist_get_node_type(node) == PLIST_UINT)
  {
    uint64_t whole = 0;
    plist_get_uint_val(node, &whole);
    value = static_cast<double>(whole);
  }
  return true;
}

bool ReadString(plist_t dict, const char* key, std::string& value)
{
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr)
    return false;
  value.clear();
  if (plist_get_node_type(node) != PLIST_STRING)
    return true;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  if (text != nullptr)
    value = text;
  // The library returns an allocated copy, which the caller must free; free accepts null.
  std::free(text);
  return true;
}

} // namespace

bool ReadBinaryPlayList(const char* bytes, size_t length, AirPlayPlayList& out)
{
  out = AirPlayPlayList();
  if (bytes == nullptr || length == 0 || length > std::numeric_limits<uint32_t>::max())
    return false;
  plist_t root = nullptr;
  plist_from_bin(bytes, static_cast<uint32_t>(length), &root);
  // Takes the tree before the checks so that their early return frees it too.
  std::unique_ptr<void, PlistFree> owned(root);
  if (root == nullptr || plist_get_node_type(root) != PLIST_DICT || plist_dict_get_size(root) == 0)
    return false;
  out.hasStartPosition = ReadReal(root, "Start-Position", out.startPosition);
  ReadString(root, "Content-Location", out.location);
  out.hasRate = ReadReal(root, "rate", out.rate);
  out.hasHost = ReadString(root, "host", out.host);
  out.hasPath = ReadString(root, "path", out.path);
  return true;
}
