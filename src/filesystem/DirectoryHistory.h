#pragma once

#include <map>
#include <string>
#include <vector>

// Navigation memory of one browsing window: the item last selected in each
// folder left, and the stack of folders entered. Used from its window's GUI
// thread only.
class CDirectoryHistory
{
public:
  class CHistoryItem
  {
  public:
    CHistoryItem() = default;
    CHistoryItem(const std::string& item, const std::string& directory)
        : m_strItem(item), m_strDirectory(directory)
    {}
    virtual ~CHistoryItem() = default;

    std::string m_strItem;
    std::string m_strDirectory;
  };

  class CPathHistoryItem
  {
  public:
    CPathHistoryItem(const std::string& path, const std::string& filterPath)
        : m_strPath(path), m_strFilterPath(filterPath)
    {}
    virtual ~CPathHistoryItem() = default;

    // The filter path when asked for and present, else the path.
    const std::string& GetPath(bool filter = false) const;

    std::string m_strPath;
    std::string m_strFilterPath;
  };

  virtual ~CDirectoryHistory() = default;

  // Folder keys ignore case and a trailing separator; an empty item changes nothing.
  void SetSelectedItem(const std::string& item, const std::string& directory);
  const std::string& GetSelectedItem(const std::string& directory) const;

  void AddPath(const std::string& path, const std::string& filterPath);
  void AddPathFront(const std::string& path, const std::string& filterPath);
  std::string GetParentPath(bool filter = false) const;
  bool IsInHistory(const std::string& path) const;
  std::string RemoveParentPath();
  void ClearPathHistory();
  void ClearSearchHistory();

private:
  static std::string PreparePath(const std::string& path, bool toLower);

  std::map<std::string, CHistoryItem> m_vecHistory;
  std::vector<CPathHistoryItem> m_vecPathHistory;
};
