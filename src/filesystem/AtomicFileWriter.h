#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

class TiXmlNode;

namespace XFILE
{

class CFile;

// Replaces a file as a whole, so that a crash or a failed write never leaves
// a half-written file: the bytes go to a new file with a unique name in the
// same folder, which is flushed, closed and renamed over the target only when
// everything was written. On any failure the temporary file is removed and
// the old file stays as it was. Every file the program writes for the user
// (settings, sources, profiles, playlists) is written through here.
//
// Local paths (also special paths that translate to one) are written with
// the kernel's own calls, which alone give the exclusive creation, the
// permission bits, the flush to disk and the rename over an existing file;
// other protocols go through CFile and rely on the protocol's rename.
// A local temporary file is locked while it is written; one that nobody
// holds was left by a writer that died, and the next save in its folder
// removes it. One thread at a time.
//
// A commit may also be handed to one background writer (CCommitLater): the
// flush and the rename then happen there, in the order the commits were
// handed over, and a later commit or read of the same file waits for them.
class CAtomicFileWriter
{
public:
  // While one lives, local commits on its thread are handed to the
  // background writer: Commit answers for creating and writing the
  // temporary file, the writer logs a flush or rename that fails (the target
  // then stays as it was). For saves nothing waits for, such as a new
  // user's first files at start-up.
  class CCommitLater
  {
  public:
    CCommitLater();
    ~CCommitLater();
    CCommitLater(const CCommitLater&) = delete;
    CCommitLater& operator=(const CCommitLater&) = delete;
  };

  // Returns once every commit handed over for path (any path when empty)
  // has ended. Before reading a file that may have one pending, and at quit.
  static void WaitForCommits(const std::string& path = {});

  enum class ExistingMode
  {
    Keep, // an existing target keeps its permission bits
    Replace, // the target gets newFileMode whatever it had
  };
  enum class LinkMode
  {
    WriteThrough, // a target that is a link is written where it points, the link stays
    Refuse, // a target that is a link is not written (the program's exports)
  };

  // newFileMode: permission bits of a target that does not exist yet.
  explicit CAtomicFileWriter(std::string path, mode_t newFileMode = 0644,
                             ExistingMode existing = ExistingMode::Keep,
                             LinkMode links = LinkMode::WriteThrough);
  // Without Commit the temporary file is removed.
  ~CAtomicFileWriter();
  CAtomicFileWriter(const CAtomicFileWriter&) = delete;
  CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

  // Creates the temporary file; false (logged) when it cannot be created or
  // the target is no plain file.
  bool Open();
  // Everything or false; after a failure every further call fails.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& data) { return Write(data.data(), data.size()); }
  // Flush, close, rename over the target. False (logged) on any failure,
  // with the target untouched.
  bool Commit();
  // Drops what was written; the target stays as it was.
  void Abandon();

  // "" while not open.
  const std::string& GetTemporaryPath() const { return m_tempPath; }

  // Open, Write and Commit in one.
  static bool WriteFile(const std::string& path, const std::string& content,
                        mode_t newFileMode = 0644, ExistingMode existing = ExistingMode::Keep,
                        LinkMode links = LinkMode::WriteThrough);
  // An XML document as TinyXML prints it, its texts as written: without the
  // label layout's marks, which are the program's own.
  static bool WriteXmlFile(const std::string& path, const TiXmlNode& document,
                           mode_t newFileMode = 0644, ExistingMode existing = ExistingMode::Keep,
                           LinkMode links = LinkMode::WriteThrough);
  // For files that may hold secrets: 0600 after every save, whatever the
  // mode before.
  static bool WriteSecretFile(const std::string& path, const std::string& content)
  {
    return WriteFile(path, content, 0600, ExistingMode::Replace);
  }

  // Renames a stored file that could not be read to a free name beside it
  // ("<path>.unreadable-<date>-<time>"), so that writing the file again does
  // not destroy what the user may still recover. The new name, or "" when
  // the file could not be moved.
  static std::string SetAside(const std::string& path);
  // SetAside before the file is written again, said in the log as `owner`
  // keeping its `what` file; false, logged, when the file could not be moved
  // and must not be written over.
  static bool KeepUnreadable(const std::string& path, const char* owner, const char* what);

private:
  bool OpenLocal();
  bool OpenThroughFile();
  bool CommitLocal();
  bool CommitThroughFile();
  void Fail();

  std::string m_path;
  mode_t m_newFileMode;
  ExistingMode m_existing;
  LinkMode m_links;
  std::string m_localTarget; // the kernel's path of the target; "" through CFile
  std::string m_tempPath;
  int m_fd = -1;
  std::unique_ptr<CFile> m_file;
  bool m_failed = false;
};

} // namespace XFILE
