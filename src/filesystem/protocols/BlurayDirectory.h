#pragma once

#include "filesystem/IDirectory.h"
#include "paths/URL.h"

#include <memory>

class DllLibbluray;
struct bluray;

namespace XFILE
{

// bluray://<disc root>/<request>: a Blu-ray disc as a folder. "root" lists
// the main titles, a folder of all titles and the disc menu; "root/titles"
// lists all titles; any other request lists that folder of the disc. The
// disc stays open until the next listing or the object's end. One thread
// at a time.
class CBlurayDirectory : public IDirectory
{
public:
  CBlurayDirectory();
  ~CBlurayDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;

protected:
  // A new library object for a listing.
  virtual std::unique_ptr<DllLibbluray> CreateLibrary();

private:
  void Dispose();
  void ListTitles(bool mainOnly, CFileItemList& items);
  std::string TitlePath(unsigned playlist) const;

  CURL m_url;
  std::unique_ptr<DllLibbluray> m_dll;
  bluray* m_bd = nullptr;
};

} // namespace XFILE
