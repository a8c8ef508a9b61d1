/*
 * Holds two separate records: a map from folder to the item last selected there, and a stack of
 * paths whose back is the newest. Map keys pass through PreparePath on both writing and reading,
 * so the two always agree. The stack keeps paths as given, and clearing it leaves the selections
 * alone.
 */
#include "filesystem/DirectoryHistory.h"

#include "core/TextUtils.h"
#include "paths/PathUtils.h"

#include <algorithm>

// The reference points into the entry and dies with it; GetParentPath therefore returns a copy.
const std::string& CDirectoryHistory::CPathHistoryItem::GetPath(bool filter) const
{
  if (filter && !m_strFilterPath.empty())
    return m_strFilterPath;
  return m_strPath;
}

std::string CDirectoryHistory::PreparePath(const std::string& path, bool toLower)
{
  std::string prepared = path;
  if (toLower)
    TextUtils::ToLower(prepared);
  PathUtils::RemoveSlashAtEnd(prepared);
  return prepared;
}

void CDirectoryHistory::SetSelectedItem(const std::string& item, const std::string& directory)
{
  if (item.empty())
    return;

  const std::string key = PreparePath(directory, true);
  // The item keeps its case because it is handed back to callers; only the folder key is lowered,
  // so "/Films/" and "/films" share one entry.
  const std::string value = PreparePath(item, false);
  const auto it = m_vecHistory.find(key);
  if (it == m_vecHistory.end())
  {
    m_vecHistory.emplace(key, CHistoryItem(value, key));
    return;
  }
  it->second.m_strItem = value;
}

const std::string& CDirectoryHistory::GetSelectedItem(const std::string& directory) const
{
  // Static, so that the reference returned for an unknown folder stays valid.
  static const std::string empty;
  const auto it = m_vecHistory.find(PreparePath(directory, true));
  return it == m_vecHistory.end() ? empty : it->second.m_strItem;
}

void CDirectoryHistory::AddPath(const std::string& path, const std::string& filterPath)
{
  // Only the newest entry is compared, and exactly: adding A, B, A keeps three entries. A repeat
  // with an empty filter keeps the filter already stored.
  if (!m_vecPathHistory.empty() && m_vecPathHistory.back().m_strPath == path)
  {
    if (!filterPath.empty())
      m_vecPathHistory.back().m_strFilterPath = filterPath;
    return;
  }
  m_vecPathHistory.emplace_back(path, filterPath);
}

void CDirectoryHistory::AddPathFront(const std::string& path, const std::string& filterPath)
{
  m_vecPathHistory.emplace(m_vecPathHistory.begin(), path, filterPath);
}

std::string CDirectoryHistory::GetParentPath(bool filter) const
{
  if (m_vecPathHistory.empty())
    return "";
  return m_vecPathHistory.back().GetPath(filter);
}

bool CDirectoryHistory::IsInHistory(const std::string& path) const
{
  // Both sides get a separator, so "/films" finds "/films/", but case still counts here.
  std::string wanted = path;
  PathUtils::AddSlashAtEnd(wanted);
  return std::any_of(m_vecPathHistory.begin(), m_vecPathHistory.end(),
                     [&wanted](const CPathHistoryItem& entry) {
                       std::string stored = entry.m_strPath;
                       PathUtils::AddSlashAtEnd(stored);
                       return stored == wanted;
                     });
}

std::string CDirectoryHistory::RemoveParentPath()
{
  if (m_vecPathHistory.empty())
    return "";
  // Copied before pop_back destroys the entry; this is the plain path, never the filter path.
  std::string path = m_vecPathHistory.back().m_strPath;
  m_vecPathHistory.pop_back();
  return path;
}

void CDirectoryHistory::ClearPathHistory()
{
  m_vecPathHistory.clear();
}

void CDirectoryHistory::ClearSearchHistory()
{
  // Removes matches at any depth of the stack, and the rest keep their order.
  std::erase_if(m_vecPathHistory, [](const CPathHistoryItem& entry) {
    return TextUtils::StartsWith(entry.m_strPath, "musicsearch://");
  });
}
