#include "filesystem/DirectoryCache.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/FileDirectoryServices.h"
#include "filesystem/FileFactory.h"
#include "filesystem/FileReaderFile.h"
#include "filesystem/IDirectory.h"
#include "filesystem/IFile.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using testsupport::CLogCapture;
using testsupport::CTempFolder;
using XFILE::CDirectoryFactory;
using XFILE::CFileDirectoryFactory;
using XFILE::CFileFactory;
using XFILE::DirectoryImplementation;
using XFILE::FileImplementation;

namespace
{

class CTaggedFile : public XFILE::IFile
{
public:
  explicit CTaggedFile(FileImplementation tag) : m_tag(tag) {}
  FileImplementation Tag() const { return m_tag; }
  bool Open(const CURL&) override { return false; }
  bool Exists(const CURL&) override { return false; }
  int Stat(const CURL&, struct stat*) override { return -1; }
  ssize_t Read(void*, size_t) override { return -1; }
  int64_t Seek(int64_t, int) override { return -1; }
  void Close() override {}
  int64_t GetPosition() override { return -1; }
  int64_t GetLength() override { return -1; }

private:
  FileImplementation m_tag;
};

// What the scripted folders list.
struct Listing
{
  struct Entry
  {
    std::string name;
    int depth;
    bool folder;
  };
  static inline std::vector<Entry> entries;
  static inline int lists = 0;
  static inline std::string lastUrl;
};

class CTaggedDirectory : public XFILE::IFileDirectory
{
public:
  explicit CTaggedDirectory(DirectoryImplementation tag) : m_tag(tag) {}
  DirectoryImplementation Tag() const { return m_tag; }
  bool GetDirectory(const CURL& url, CFileItemList& items) override
  {
    ++Listing::lists;
    Listing::lastUrl = url.Get();
    std::string base = url.Get();
    if (!base.empty() && base.back() != '/')
      base += '/';
    for (const Listing::Entry& entry : Listing::entries)
    {
      auto item = std::make_shared<CFileItem>(base + entry.name, entry.folder);
      item->SetLabel(entry.name);
      item->m_idepth = entry.depth;
      items.Add(item);
    }
    return true;
  }
  bool ContainsFiles(const CURL&) override { return true; }

private:
  DirectoryImplementation m_tag;
};

template<size_t I>
XFILE::IFile* NewTaggedFile()
{
  return new CTaggedFile(static_cast<FileImplementation>(I));
}

template<size_t I>
XFILE::IDirectory* NewTaggedDirectory()
{
  return new CTaggedDirectory(static_cast<DirectoryImplementation>(I));
}

template<size_t... I>
constexpr std::array<XFILE::FileCreator, sizeof...(I)> FileCreators(std::index_sequence<I...>)
{
  return {&NewTaggedFile<I>...};
}

template<size_t... I>
constexpr std::array<XFILE::DirectoryCreator, sizeof...(I)>
DirectoryCreators(std::index_sequence<I...>)
{
  return {&NewTaggedDirectory<I>...};
}

constexpr size_t FileCount = static_cast<size_t>(FileImplementation::Count);
constexpr size_t DirectoryCount = static_cast<size_t>(DirectoryImplementation::Count);

// Every slot is served by a tagged object, or by nothing; both restored afterwards.
class ProtocolFactories : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    XFILE::CDirectoryCache::GetInstance().Clear();
    for (size_t i = 0; i < FileCount; ++i)
      m_files[i] = CFileFactory::Register(static_cast<FileImplementation>(i), nullptr);
    for (size_t i = 0; i < DirectoryCount; ++i)
      m_directories[i] = CDirectoryFactory::Register(static_cast<DirectoryImplementation>(i),
                                                     nullptr);
    Listing::entries.clear();
    Listing::lists = 0;
  }
  void TearDown() override
  {
    for (size_t i = 0; i < FileCount; ++i)
      CFileFactory::Register(static_cast<FileImplementation>(i), m_files[i]);
    for (size_t i = 0; i < DirectoryCount; ++i)
      CDirectoryFactory::Register(static_cast<DirectoryImplementation>(i), m_directories[i]);
    XFILE::CDirectoryCache::GetInstance().Clear();
  }

  static void TagEverything()
  {
    const auto files = FileCreators(std::make_index_sequence<FileCount>());
    for (size_t i = 0; i < FileCount; ++i)
      CFileFactory::Register(static_cast<FileImplementation>(i), files[i]);
    const auto directories = DirectoryCreators(std::make_index_sequence<DirectoryCount>());
    for (size_t i = 0; i < DirectoryCount; ++i)
      CDirectoryFactory::Register(static_cast<DirectoryImplementation>(i), directories[i]);
  }

  static void Serve(DirectoryImplementation implementation)
  {
    const auto directories = DirectoryCreators(std::make_index_sequence<DirectoryCount>());
    CDirectoryFactory::Register(implementation, directories[static_cast<size_t>(implementation)]);
  }

  static void SetNetwork(bool up)
  {
    CServiceStore<ProtocolFactoryServices>::Update([up](ProtocolFactoryServices& services) {
      services.isNetworkAvailable = [up] { return up; };
    });
  }

  void ServeLocalFiles()
  {
    const size_t local = static_cast<size_t>(FileImplementation::Win32);
    CFileFactory::Register(FileImplementation::Win32, m_files[local]);
  }

  CTempFolder m_tree;

private:
  testsupport::CScopedServices<ProtocolFactoryServices> m_services;
  testsupport::CScopedServices<FileDirectoryServices> m_fileDirectories;
  std::array<XFILE::FileCreator, FileCount> m_files{};
  std::array<XFILE::DirectoryCreator, DirectoryCount> m_directories{};
};

} // namespace

TEST_F(ProtocolFactories, FileFactoryKnowsEveryProtocolWord)
{
  TagEverything();
  struct Case
  {
    const char* url;
    FileImplementation expected;
  };
  const Case cases[] = {
      {"zip://x/a", FileImplementation::Zip},
      {"rar://x/a", FileImplementation::Rar},
      {"tpk://x/a", FileImplementation::Tpk},
      {"musicdb://songs/1.mp3", FileImplementation::MusicDatabase},
      {"special://temp/a", FileImplementation::SpecialProtocol},
      {"multipath://a/", FileImplementation::MultiPath},
      {"stack:///a cd1.avi , /a cd2.avi", FileImplementation::Stack},
      {"image://x/", FileImplementation::Image},
      {"file:///tmp/a", FileImplementation::Win32},
      {"/tmp/a", FileImplementation::Win32},
      {"cdda://local/1.cdda", FileImplementation::CDDA},
      {"iso9660://a", FileImplementation::ISO},
      {"udf://x/a", FileImplementation::UDF},
      {"pipe://a", FileImplementation::Pipe},
      {"bluray://x/a", FileImplementation::Bluray},
      {"resource://x/a", FileImplementation::Resource},
      {"ftp://host/a", FileImplementation::Curl},
      {"FTPS://host/a", FileImplementation::Curl},
      {"rss://host/a", FileImplementation::Curl},
      {"http://host/a", FileImplementation::HTTP},
      {"https://host/a", FileImplementation::HTTP},
      {"dav://host/a", FileImplementation::DAV},
      {"davs://host/a", FileImplementation::DAV},
      {"sftp://host/a", FileImplementation::SFTP},
      {"ssh://host/a", FileImplementation::SFTP},
      {"shout://host/a", FileImplementation::Shoutcast},
      {"smb://host/share/a", FileImplementation::Win32SMB},
      {"sap://host/a", FileImplementation::SAP},
      {"pvr://channels/a", FileImplementation::PVR},
      {"nfs://host/a", FileImplementation::NFS},
      {"upnp://host/a", FileImplementation::UPnP},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<XFILE::IFile> file(CFileFactory::CreateLoader(c.url));
    auto* tagged = dynamic_cast<CTaggedFile*>(file.get());
    ASSERT_NE(tagged, nullptr) << c.url;
    EXPECT_EQ(tagged->Tag(), c.expected) << c.url;
  }

  std::unique_ptr<XFILE::IFile> reader(CFileFactory::CreateLoader("filereader:///tmp/a"));
  EXPECT_NE(dynamic_cast<XFILE::CFileReaderFile*>(reader.get()), nullptr);
  EXPECT_EQ(XFILE::CFileReaderFile::InnerPath(CURL("filereader:///tmp/a")), "/tmp/a");

  CLogCapture log;
  EXPECT_EQ(CFileFactory::CreateLoader("videodb://movies/1"), nullptr);
  EXPECT_EQ(CFileFactory::CreateLoader("unknown://host/a"), nullptr);
  EXPECT_FALSE(log.Has("unsupported protocol(videodb)")) << "videodb has no file, silently";
  EXPECT_TRUE(log.Has("XFILE::CFileFactory::CreateLoader - unsupported protocol(unknown) in "
                      "unknown://host/a"));
}

TEST_F(ProtocolFactories, DirectoryFactoryKnowsEveryProtocolWord)
{
  TagEverything();
  struct Case
  {
    const char* url;
    DirectoryImplementation expected;
  };
  const Case cases[] = {
      {"/tmp/folder/", DirectoryImplementation::Win32},
      {"file:///tmp/folder/", DirectoryImplementation::Win32},
      {"special://temp/", DirectoryImplementation::SpecialProtocol},
      {"sources://video/", DirectoryImplementation::Sources},
      {"addons://enabled/", DirectoryImplementation::Addons},
      {"cdda://local/", DirectoryImplementation::CDDA},
      {"iso9660://folder/", DirectoryImplementation::ISO9660},
      {"udf://x/", DirectoryImplementation::UDF},
      {"plugin://plugin.video.x/", DirectoryImplementation::Plugin},
      {"zip://x/", DirectoryImplementation::Zip},
      {"rar://x/", DirectoryImplementation::Rar},
      {"tpk://x/", DirectoryImplementation::Tpk},
      {"multipath://a/", DirectoryImplementation::MultiPath},
      {"stack://a , b", DirectoryImplementation::Stack},
      {"playlistmusic://x/", DirectoryImplementation::Playlist},
      {"playlistvideo://x/", DirectoryImplementation::Playlist},
      {"musicdb://genres/", DirectoryImplementation::MusicDatabase},
      {"musicsearch://abba/", DirectoryImplementation::MusicSearch},
      {"videodb://movies/", DirectoryImplementation::VideoDatabase},
      {"library://video/", DirectoryImplementation::Library},
      {"favourites://", DirectoryImplementation::Favourites},
      {"bluray://x/", DirectoryImplementation::Bluray},
      {"resource://x/", DirectoryImplementation::Resource},
      {"events://", DirectoryImplementation::Events},
      {"ftp://host/", DirectoryImplementation::FTP},
      {"ftps://host/", DirectoryImplementation::FTP},
      {"http://host/", DirectoryImplementation::HTTP},
      {"https://host/", DirectoryImplementation::HTTP},
      {"dav://host/", DirectoryImplementation::DAV},
      {"davs://host/", DirectoryImplementation::DAV},
      {"sftp://host/", DirectoryImplementation::SFTP},
      {"ssh://host/", DirectoryImplementation::SFTP},
      {"smb://host/share/", DirectoryImplementation::Win32SMB},
      {"upnp://host/", DirectoryImplementation::UPnP},
      {"rss://host/feed", DirectoryImplementation::RSS},
      {"sap://", DirectoryImplementation::SAP},
      {"pvr://recordings/", DirectoryImplementation::PVR},
      {"zeroconf://", DirectoryImplementation::Zeroconf},
      {"nfs://host/", DirectoryImplementation::NFS},
      {"filereader://smb://host/share/", DirectoryImplementation::Win32SMB},
  };
  for (const Case& c : cases)
  {
    std::unique_ptr<XFILE::IDirectory> directory(CDirectoryFactory::Create(CURL(c.url)));
    auto* tagged = dynamic_cast<CTaggedDirectory*>(directory.get());
    ASSERT_NE(tagged, nullptr) << c.url;
    EXPECT_EQ(tagged->Tag(), c.expected) << c.url;
  }

  CLogCapture log;
  EXPECT_EQ(CDirectoryFactory::Create(CURL("unknown://host/")), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CDirectoryFactory::Create - unsupported protocol(unknown) in "
                      "unknown://host/"));
}

TEST_F(ProtocolFactories, KnownWordsWithoutAClassAndTheNetworkDownAreUnsupported)
{
  CLogCapture log;
  EXPECT_EQ(CFileFactory::CreateLoader("zip://x/a"), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CFileFactory::CreateLoader - unsupported protocol(zip)"));
  EXPECT_EQ(CFileFactory::CreateLoader("/tmp/a"), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CFileFactory::CreateLoader - unsupported protocol() in /tmp/a"));
  EXPECT_EQ(CDirectoryFactory::Create(CURL("musicdb://genres/")), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CDirectoryFactory::Create - unsupported protocol(musicdb)"));

  TagEverything();
  SetNetwork(false);
  EXPECT_EQ(CFileFactory::CreateLoader("http://host/a"), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CFileFactory::CreateLoader - Network down or unsupported "
                      "protocol(http) in http://host/a"));
  EXPECT_EQ(CDirectoryFactory::Create(CURL("nfs://host/")), nullptr);
  EXPECT_TRUE(log.Has("XFILE::CDirectoryFactory::Create - Network down or unsupported "
                      "protocol(nfs)"));
  std::unique_ptr<XFILE::IFile> local(CFileFactory::CreateLoader("/tmp/a"));
  EXPECT_NE(local, nullptr) << "local protocols do not need the network";

  // Credentials never reach the log.
  EXPECT_EQ(CFileFactory::CreateLoader("smb://user:secret@host/share/a"), nullptr);
  EXPECT_FALSE(log.Has("secret"));

  SetNetwork(true);
  std::unique_ptr<XFILE::IFile> http(CFileFactory::CreateLoader("http://host/a"));
  EXPECT_NE(http, nullptr);
}

TEST_F(ProtocolFactories, AHostThatCannotBeWokenGivesNothingSilently)
{
  TagEverything();
  CServiceStore<ProtocolFactoryServices>::Update([](ProtocolFactoryServices& services) {
    services.wakeUpHost = [](const CURL& url) { return url.GetHostName() != "sleeping"; };
  });

  CLogCapture log;
  EXPECT_EQ(CFileFactory::CreateLoader("smb://sleeping/share/a"), nullptr);
  EXPECT_EQ(CDirectoryFactory::Create(CURL("smb://sleeping/share/")), nullptr);
  std::unique_ptr<XFILE::IFile> awake(CFileFactory::CreateLoader("smb://awake/share/a"));
  EXPECT_NE(awake, nullptr);
  EXPECT_FALSE(log.Has("unsupported"));
}

TEST_F(ProtocolFactories, ArchivesBecomeFoldersOrTheirSingleStoredFile)
{
  CFileItem plain(m_tree.Path("plain.zip"), false);
  EXPECT_EQ(CFileDirectoryFactory::Create(CURL(plain.GetPath()), &plain), nullptr);
  EXPECT_FALSE(plain.m_bIsFolder) << "without a ZIP class the file stays a file";
  EXPECT_EQ(Listing::lists, 0);

  Serve(DirectoryImplementation::Zip);
  struct Case
  {
    const char* name;
    std::vector<Listing::Entry> entries;
    bool folderResult;
    bool hidden;
    bool replaced;
  };
  const Case cases[] = {
      {"empty.zip", {}, false, true, false},
      {"stored.zip", {{"movie.avi", 0, false}}, false, false, true},
      {"deflated.zip", {{"movie.avi", 8, false}}, true, false, false},
      {"onefolder.zip", {{"sub", 0, true}}, true, false, false},
      {"two.ZIP", {{"a.avi", 0, false}, {"b.avi", 0, false}}, true, false, false},
  };
  for (const Case& c : cases)
  {
    Listing::entries = c.entries;
    const std::string path = m_tree.Path(c.name);
    CFileItem item(path, false);
    std::unique_ptr<XFILE::IFileDirectory> folder(CFileDirectoryFactory::Create(CURL(path), &item));
    EXPECT_EQ(folder != nullptr, c.folderResult) << c.name;
    EXPECT_EQ(item.m_bIsFolder, c.hidden) << c.name;
    if (c.replaced)
    {
      EXPECT_EQ(item.GetLabel(), "movie.avi") << c.name;
    }
    if (c.folderResult)
    {
      EXPECT_EQ(item.GetPath().rfind("zip://", 0), 0u) << c.name;
    }
  }
}

TEST_F(ProtocolFactories, OnlyTheFirstVolumeOfAMultiVolumeRarIsListed)
{
  Serve(DirectoryImplementation::Rar);
  ServeLocalFiles();
  Listing::entries = {{"a.avi", 0x30, false}, {"b.avi", 0x30, false}};
  m_tree.Write("set/movie.part01.rar", "x");
  m_tree.Write("set/movie.part02.rar", "x");
  m_tree.Write("alone/movie.part02.rar", "x");

  struct Case
  {
    const char* path;
    bool listed;
    bool hidden;
  };
  const Case cases[] = {
      {"set/movie.part02.rar", false, true},   {"set/movie.part01.rar", true, false},
      {"alone/movie.part02.rar", true, false}, {"film.ts.001", false, false},
      {"film.avi.001", true, false},           {"plain.rar", true, false},
  };
  for (const Case& c : cases)
  {
    Listing::lists = 0;
    const std::string path = m_tree.Path(c.path);
    CFileItem item(path, false);
    std::unique_ptr<XFILE::IFileDirectory> folder(CFileDirectoryFactory::Create(CURL(path), &item));
    EXPECT_EQ(folder != nullptr, c.listed) << c.path;
    EXPECT_EQ(Listing::lists > 0, c.listed) << c.path;
    EXPECT_EQ(item.m_bIsFolder, c.hidden) << c.path;
  }

  Listing::entries = {{"only.avi", 0x30, false}};
  CFileItem item(m_tree.Path("single.rar"), false);
  EXPECT_EQ(CFileDirectoryFactory::Create(CURL(item.GetPath()), &item), nullptr);
  EXPECT_EQ(item.GetLabel(), "only.avi");
}

TEST_F(ProtocolFactories, PlaylistsSmartPlaylistsAndDecoders)
{
  Serve(DirectoryImplementation::PlaylistFile);
  Serve(DirectoryImplementation::SmartPlaylist);

  Listing::entries = {{"stream", 0, false}};
  CFileItem one(m_tree.Path("one.m3u"), false);
  EXPECT_EQ(CFileDirectoryFactory::Create(CURL(one.GetPath()), &one), nullptr)
      << "one entry stays a file";
  Listing::entries.push_back({"second", 0, false});
  CFileItem two(m_tree.Path("two.PLS"), false);
  std::unique_ptr<XFILE::IFileDirectory> list(
      CFileDirectoryFactory::Create(CURL(two.GetPath()), &two));
  EXPECT_NE(list, nullptr);

  FileDirectoryServices services;
  services.smartPlaylistName = [](const std::string&) { return std::string("My Mix"); };
  services.audioDecoderDirectory = [](const CURL&, const std::string& extension,
                                      XFILE::IFileDirectory*& result) {
    if (extension != ".sid")
      return false;
    result = nullptr;
    return true;
  };
  CServiceStore<FileDirectoryServices>::Install(services);

  CFileItem smart(m_tree.Path("mix.xsp"), false);
  std::unique_ptr<XFILE::IFileDirectory> smartFolder(
      CFileDirectoryFactory::Create(CURL(smart.GetPath()), &smart));
  EXPECT_NE(smartFolder, nullptr);
  EXPECT_EQ(smart.GetLabel(), "My Mix");
  EXPECT_TRUE(smart.IsLabelPreformatted());

  // A matching decoder decides, even when its answer is no.
  Listing::lists = 0;
  CFileItem tune(m_tree.Path("tune.sid"), false);
  EXPECT_EQ(CFileDirectoryFactory::Create(CURL(tune.GetPath()), &tune), nullptr);

  CFileItem stack("stack:///a.avi , /b.avi", false);
  EXPECT_EQ(CFileDirectoryFactory::Create(CURL(stack.GetPath()), &stack), nullptr);
}
