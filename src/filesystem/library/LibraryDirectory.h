#pragma once

#include "filesystem/IDirectory.h"

#include <memory>
#include <string>

class CVRINTinyXML;
class TiXmlElement;

namespace XFILE
{

// "library://": the library's menus, built from node files. A folder node
// leads on to its path, a filter node lists a smart playlist, a folder of
// nodes is a menu of its node files and sub-folders. Each profile may
// replace the shipped nodes of a library with its own.
class CLibraryDirectory : public IDirectory
{
public:
  CLibraryDirectory();
  ~CLibraryDirectory() override;

  // Registers the class with the directory factory for "library".
  static void Register();

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  bool Create(const CURL& url) override;
  bool Exists(const CURL& url) override;
  bool Remove(const CURL& url) override;
  bool AllowAll() const override { return true; }

  // The node file or folder of a library path; "" when there is none.
  std::string GetNode(const CURL& url) const;
  // The node's root element, valid until the next load; null when the file
  // is missing, broken, not a node or invisible.
  const TiXmlElement* LoadNode(const std::string& path);

private:
  bool ListFilterNode(const TiXmlElement& node, const std::string& path, CFileItemList& items);
  bool ListMenu(const CURL& url, const std::string& folder, CFileItemList& items);

  std::unique_ptr<CVRINTinyXML> m_document;
};

} // namespace XFILE
