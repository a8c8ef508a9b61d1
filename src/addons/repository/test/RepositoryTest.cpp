// Repository add-ons: their directories as the descriptor gives them, the
// indexes a private nginx serves (plain, gzip by name or by type, malformed,
// empty, too large, over TLS) and the package hashes beside the packages.
#include "addons/repository/Repository.h"

#include "RepositoryFixture.h"
#include "filesystem/CurlServices.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ADDON;
using repotest::CRepositoryFixture;
using repotest::Offer;

namespace
{

// Each test gets a fresh fixture, and with it a served folder, special roots and a manager start
// of its own.
class RepositoryTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(m_repo.ServerRunning()) << "nginx did not start"; }

  // The repository built by the manager from a descriptor with this
  // extension content.
  RepositoryPtr Installed(const std::string& extension)
  {
    // The add-on id is the same on every call, so a test can go through several descriptors in a
    // loop. The manager is restarted each time because it has to read the descriptor just written.
    m_repo.Folders().AddAddon(
        "home", "repository.dirs",
        addonstest::Descriptor("repository.dirs", "<extension point=\"vrin.addon.repository\">" +
                                                      extension + "</extension>" +
                                                      addonstest::AllPlatforms()));
    CAddonMgr& manager = CAddonMgr::GetInstance();
    manager.DeInit();
    if (!manager.Init())
      return nullptr;
    AddonPtr addon;
    manager.GetAddon("repository.dirs", addon, ADDON_REPOSITORY, true);
    // Gives null as well when the manager found no such add-on or one of another kind, so callers
    // assert on the result before using it.
    return std::dynamic_pointer_cast<CRepository>(addon);
  }

  CRepositoryFixture m_repo;
};

// The attributes are pasted right behind the tag name and need a leading space, as in "
// minversion=\"1.5.0\"". The host is mere text: the tests using this compare addresses and fetch
// no index from it.
std::string Dir(const std::string& attributes, const std::string& name, const char* zip = "true",
                const char* hashes = "true")
{
  return "<dir" + attributes + "><info compressed=\"true\">http://h/" + name +
         "/addons.xml</info><checksum>http://h/" + name +
         "/addons.xml.md5</checksum><datadir zip=\"" + zip + "\">http://h/" + name +
         "/data</datadir><hashes>" + hashes + "</hashes></dir>";
}

// The fixture installs vrin.addon 2.0.0, and minversion is measured against that: 1.5.0 and an
// equal 2.0.0 are kept, 2.5.0 and 3.0 are dropped. A directory without the attribute counts as
// 0.0.0.
TEST_F(RepositoryTest, DirectoriesFollowTheApplicationsAddonVersion)
{
  // A directory written straight into the extension, with no dir element around it. When dir
  // elements are there too, it comes after them in the list.
  const std::string top = "<info>http://h/top/addons.xml</info><checksum>http://h/top/c</checksum>"
                          "<datadir>http://h/top/data</datadir><hashes>false</hashes>";
  struct Case
  {
    std::string extension;
    // The two lists run in step, one entry for each directory kept. They are compared whole, so
    // order and count matter too. The last case expects none, as element names are matched by
    // case.
    std::vector<std::string> infos;
    std::vector<std::string> versions;
  } cases[] = {
      {Dir(" minversion=\"1.5.0\"", "low") + Dir(" minversion=\"2.5.0\"", "high"),
       {"http://h/low/addons.xml"},
       {"1.5.0"}},
      {Dir(" minversion=\"2.0.0\"", "equal"), {"http://h/equal/addons.xml"}, {"2.0.0"}},
      {Dir("", "any"), {"http://h/any/addons.xml"}, {"0.0.0"}},
      {top + Dir(" minversion=\"1.0\"", "low") + Dir(" minversion=\"3.0\"", "high"),
       {"http://h/low/addons.xml", "http://h/top/addons.xml"},
       {"1.0", "0.0.0"}},
      {top, {"http://h/top/addons.xml"}, {"0.0.0"}},
      {"<Dir><info>http://h/case/addons.xml</info></Dir>", {}, {}},
  };
  for (const Case& c : cases)
  {
    const RepositoryPtr repository = Installed(c.extension);
    ASSERT_NE(nullptr, repository) << c.extension;
    std::vector<std::string> infos;
    std::vector<std::string> versions;
    for (const CRepository::DirEntry& dir : repository->Dirs())
    {
      infos.push_back(dir.info);
      versions.push_back(dir.version.asString());
    }
    EXPECT_EQ(c.infos, infos) << c.extension;
    EXPECT_EQ(c.versions, versions) << c.extension;
  }
}

// Only the exact lower-case "true" switches a flag on; "TRUE", "True" and "yes" all read as false.
TEST_F(RepositoryTest, DirectoryFlagsAreReadExactly)
{
  struct Case
  {
    const char* zip;
    const char* hashes;
    bool zipped;
    bool hashed;
  } cases[] = {
      {"true", "true", true, true},
      {"TRUE", "True", false, false},
      {"false", "yes", false, false},
  };
  for (const Case& c : cases)
  {
    const RepositoryPtr repository = Installed(Dir("", "flags", c.zip, c.hashes));
    ASSERT_NE(nullptr, repository);
    ASSERT_EQ(1u, repository->Dirs().size());
    const CRepository::DirEntry& dir = repository->Dirs()[0];
    EXPECT_EQ(c.zipped, dir.zipped) << c.zip;
    EXPECT_EQ(c.hashed, dir.hashes) << c.hashes;
    EXPECT_TRUE(dir.compressed);
    EXPECT_EQ("http://h/flags/addons.xml.md5", dir.checksum);
    EXPECT_EQ("http://h/flags/data", dir.datadir);
    // A copy is independent of the repository it came from.
    const AddonPtr clone = repository->Clone();
    EXPECT_EQ(1u, std::dynamic_pointer_cast<CRepository>(clone)->Dirs().size());
  }
}

// For a zipped data folder the path names the package, id and version included; otherwise it is
// the add-on's folder with a closing slash. The changelog carries the version only in the zipped
// form.
TEST_F(RepositoryTest, PathsPointIntoTheDataFolder)
{
  m_repo.Publish(Offer{"a.b", "1.2.0"});
  m_repo.WriteIndex();
  const std::string data = m_repo.Url("data");
  struct Case
  {
    bool zipped;
    std::string path;
    std::string changelog;
  } cases[] = {
      {true, data + "/a.b/a.b-1.2.0.zip", data + "/a.b/changelog-1.2.0.txt"},
      {false, data + "/a.b/", data + "/a.b/changelog.txt"},
  };
  for (const Case& c : cases)
  {
    // Filled by hand, so no repository add-on has to be installed: the index is read from info,
    // and datadir is the prefix of the resulting addresses.
    CRepository::DirEntry dir;
    dir.info = m_repo.Url("addons.xml");
    dir.datadir = data;
    dir.zipped = c.zipped;
    VECADDONS addons;
    ASSERT_TRUE(CRepository::Parse(dir, addons));
    ASSERT_EQ(1u, addons.size());
    const AddonProps& props = addons[0]->Props();
    EXPECT_EQ("a.b", addons[0]->ID());
    EXPECT_EQ(c.path, props.path);
    // The changelog and art addresses may be empty; the checks below pin where they point when
    // they are given.
    if (!props.changelog.empty())
    {
      EXPECT_EQ(c.changelog, props.changelog);
    }
    if (!props.icon.empty())
    {
      EXPECT_EQ(data + "/a.b/icon.png", props.icon);
    }
    if (!props.fanart.empty())
    {
      EXPECT_EQ(data + "/a.b/fanart.jpg", props.fanart);
    }
  }
}

TEST_F(RepositoryTest, IndexesAreInflatedByNameOrByType)
{
  m_repo.Publish(Offer{"plugin.gz"});
  m_repo.WriteIndex();
  const repotest::fs::path index = m_repo.Served("addons.xml");
  // The -k keeps the plain index beside the .gz, as the first case still fetches it.
  ASSERT_EQ(0, testsupport::RunTool({"gzip", "-k", index.string()}));
  const std::string gz = index.string() + ".gz";
  for (const char* folder : {"typed", "plain"})
    repotest::fs::create_directories(repotest::Nginx().Root() / folder);
  // The typed and plain folders are shared by the whole test binary. The test's own folder name in
  // front keeps the files apart, and copy_file would throw on an existing target.
  const std::string unique = m_repo.Served().filename().string();
  // Here the name says plain XML and only the served type says gzip. The next copy turns this
  // around: served as text/plain, with just the upper-case ending to tell.
  repotest::fs::copy_file(gz, repotest::Nginx().Root() / "typed" / (unique + "-addons.xml"));
  repotest::fs::copy_file(gz, repotest::Nginx().Root() / "plain" / (unique + "-ADDONS.XML.GZ"));

  struct Case
  {
    std::string url;
    bool inflated;
  } cases[] = {
      {m_repo.Url("addons.xml"), false},
      {m_repo.Url("addons.xml.gz"), true},
      {repotest::Nginx().Url("typed/" + unique + "-addons.xml"), true},
      {repotest::Nginx().Url("plain/" + unique + "-ADDONS.XML.GZ"), true},
  };
  for (const Case& c : cases)
  {
    // A new capture for each case, so a message from an earlier one can't count.
    testsupport::CLogCapture log;
    VECADDONS addons;
    EXPECT_TRUE(CRepository::FetchIndex(c.url, addons)) << c.url;
    ASSERT_EQ(1u, addons.size()) << c.url;
    EXPECT_EQ("plugin.gz", addons[0]->ID());
    // The parsed add-ons are the same either way; the log line alone tells whether the index was
    // inflated.
    EXPECT_EQ(c.inflated, log.Has("is gzip. decompressing")) << c.url;
  }
}

// Well-formed XML without addon elements is a success with an empty list. Text that can't be
// parsed fails and logs the message, while an index that is too large or not there fails without
// it.
TEST_F(RepositoryTest, BrokenEmptyOrHugeIndexes)
{
  const std::string malformed = "CRepository: Failed to parse addons.xml. Malformated.";
  struct Case
  {
    std::string name;
    std::string content;
    bool parsed;
    bool logged;
  } cases[] = {
      {"broken.xml", "<addons><addon id=\"x\"", false, true},
      {"text.xml", "not xml at all", false, true},
      {"empty.xml", "<addons></addons>", true, false},
      {"other.xml", "<addons><plugin id=\"x\"/></addons>", true, false},
      {"huge.xml", "<addons>" + std::string(CRepository::MaxIndexSize, ' ') + "</addons>", false,
       false},
      {"missing.xml", "", false, false},
  };
  for (const Case& c : cases)
  {
    // The missing file is never written, so the server has nothing to give for that name.
    if (c.name != "missing.xml")
      testsupport::WriteFile(m_repo.Served(c.name), c.content);
    testsupport::CLogCapture log;
    VECADDONS addons;
    EXPECT_EQ(c.parsed, CRepository::FetchIndex(m_repo.Url(c.name), addons)) << c.name;
    EXPECT_TRUE(addons.empty()) << c.name;
    EXPECT_EQ(c.logged, log.Has(malformed)) << c.name;
  }
}

TEST_F(RepositoryTest, PackageHashComesFromTheFileBesideIt)
{
  const repotest::fs::path zip = m_repo.Publish(Offer{"plugin.hashed"});
  ASSERT_FALSE(zip.empty());
  ASSERT_TRUE(m_repo.StartRepository());
  // A hash of 32 digits and two spaces make 34 characters; what follows is the bare file name,
  // without a folder.
  EXPECT_EQ("plugin.hashed-1.0.0.zip\n", testsupport::ReadFile(zip.string() + ".md5").substr(34));

  // The hash is the text up to the first white space, or all of it when there is none. The md5sum
  // case has to come first, because the later ones overwrite the served file.
  struct Case
  {
    const char* content; // null: the served md5sum file
    std::string hash;
  } cases[] = {
      {nullptr, repotest::Md5Of(zip)},
      {"0123abcd\n", "0123abcd"},
      {"0123abcd", "0123abcd"},
      {"", ""},
  };
  for (const Case& c : cases)
  {
    if (c.content != nullptr)
      testsupport::WriteFile(zip.string() + ".md5", c.content);
    AddonPtr addon;
    std::string hash;
    ASSERT_TRUE(m_repo.Offered("plugin.hashed", addon, hash));
    EXPECT_EQ(c.hash, hash);
    // The install job's lookup and the repository asked directly have to agree. The file changes
    // between rounds, so a hash remembered from an earlier one would show.
    EXPECT_EQ(c.hash, m_repo.Repository()->GetAddonHash(addon));
  }
  repotest::fs::remove(zip.string() + ".md5");
  AddonPtr addon;
  // A value no lookup would give, so the check below proves that a missing hash file clears the
  // string while the lookup itself still succeeds.
  std::string hash = "unset";
  ASSERT_TRUE(m_repo.Offered("plugin.hashed", addon, hash));
  EXPECT_EQ("", hash);

  // Outside every data folder, or in one without hashes: none.
  AddonProps elsewhere("plugin.hashed", ADDON_PLUGIN, "1.0.0", "1.0.0");
  // The address is on the same server but not under this repository's data folder, so no directory
  // answers for it.
  elsewhere.path = repotest::Nginx().Url("other/plugin.hashed-1.0.0.zip");
  EXPECT_EQ("",
            m_repo.Repository()->GetAddonHash(CAddonMgr::GetInstance().AddonFromProps(elsewhere)));
}

TEST_F(RepositoryTest, DirectoriesWithoutHashesStateNone)
{
  m_repo.Publish(Offer{"plugin.unhashed"});
  // The second false writes hashes as false into the descriptor. Publish has still put an .md5
  // file beside the package, so the empty hash comes from the flag and not from a missing file.
  ASSERT_TRUE(m_repo.StartRepository(false, false));
  AddonPtr addon;
  std::string hash = "unset";
  ASSERT_TRUE(m_repo.Offered("plugin.unhashed", addon, hash));
  EXPECT_EQ("", hash);
}

TEST_F(RepositoryTest, TlsIndexesStayOnTls)
{
  // Starts from the services already in place, so that only the CA file is replaced. The private
  // nginx needs its own CA file for its https addresses to be accepted.
  testsupport::CScopedServices<CurlServices> curl(*CServiceStore<CurlServices>::Get());
  curl.Update([](CurlServices& services) {
    services.getCaInfo = [] { return repotest::Nginx().CaFile(); };
  });
  m_repo.Publish(Offer{"plugin.tls"});
  m_repo.WriteIndex();
  // Relative to the server's root and not to this test's folder, since the redirect targets are
  // built from the server's own addresses.
  const std::string path = m_repo.Served().filename().string() + "/addons.xml";
  // The moved location answers 302 to the address in "to". A redirect from https to https is
  // followed; one from https to plain http fails, although the same index is served there, and
  // leaves the list empty.
  struct Case
  {
    std::string url;
    bool fetched;
  } cases[] = {
      {m_repo.Url("addons.xml", true), true},
      {repotest::Nginx().TlsUrl("moved/?to=" + repotest::Nginx().TlsUrl(path)), true},
      {repotest::Nginx().TlsUrl("moved/?to=" + repotest::Nginx().Url(path)), false},
  };
  for (const Case& c : cases)
  {
    VECADDONS addons;
    EXPECT_EQ(c.fetched, CRepository::FetchIndex(c.url, addons)) << c.url;
    EXPECT_EQ(c.fetched ? 1u : 0u, addons.size()) << c.url;
  }
}

} // namespace
