#include "filesystem/library/LibraryDirectory.h"

#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace
{

// Both arguments are pasted in unescaped, so callers supply well-formed XML. Empty attributes give
// "<node >", which still parses.
std::string Node(const std::string& attributes, const std::string& body)
{
  return "<node " + attributes + ">" + body + "</node>";
}

// special://vrin/ (the shipped nodes) and special://masterprofile/ (the
// profile's) in a temporary tree; conditions answer from a set.
class LibraryDirectoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    XFILE::CLibraryDirectory::Register();
    // Each test has its own tree behind the same special:// roots.
    XFILE::CDirectoryCache::GetInstance().Clear();
    // The roots are shared beyond this fixture, so the old values are read before the setters
    // below replace them; TearDown puts them back.
    m_savedVrin = CSpecialPaths::GetPath("vrin");
    m_savedMaster = CSpecialPaths::GetPath("masterprofile");
    CSpecialPaths::SetVrinPath(m_tree.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_tree.Path("master") + "/");
    m_library.Update([this](LibraryServices& library) {
      // The whole condition string is looked up literally. With m_true empty each condition is
      // false, so visible="False" hides a node just as an unmet Library.HasContent(Movies) does.
      library.evaluateCondition = [this](const std::string& c) { return m_true.count(c) > 0; };
      library.hasTexture = [](const std::string& name) { return name == "known.png"; };
      // Keeps the arguments for the test to compare and answers with one item, so a test can tell
      // that the slot was reached and what it was given.
      library.listFilterNode = [this](const TiXmlElement& node, const std::string& type,
                                      const std::string& name, CFileItemList& items) {
        m_filter = {type, name, node.FirstChildElement("rule") != nullptr};
        // FilterNodesListTheirSmartPlaylist expects this value back as the path of the finished
        // list.
        items.SetProperty("path.db", "videodb://movies/titles/?xsp=x");
        items.Add(std::make_shared<CFileItem>("result"));
        return true;
      };
    });
  }
  void TearDown() override
  {
    CSpecialPaths::SetVrinPath(m_savedVrin);
    CSpecialPaths::SetMasterProfilePath(m_savedMaster);
  }

  std::string System(const std::string& relative, const std::string& xml)
  {
    return m_tree.Write("vrin/system/library/" + relative, xml);
  }
  std::string Profile(const std::string& relative, const std::string& xml)
  {
    return m_tree.Write("master/library/" + relative, xml);
  }
  // For use instead of System(), not with it: creating the link throws when vrin/system/library
  // already exists, and a later System() would write through the link into the shipped data.
  void UseShippedNodes()
  {
    // Makes the parent folder only; the last path element has to be left free for the link.
    std::filesystem::create_directories(m_tree.Path("vrin/system"));
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "library",
                                              m_tree.Path("vrin/system/library"));
  }

  static std::vector<std::string> Labels(const CFileItemList& items)
  {
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items[i]->GetLabel());
    return labels;
  }

  struct Filter
  {
    std::string type;
    std::string name;
    bool hasRule = false;
  };

  // Declared first and therefore destroyed last, after the service members below.
  testsupport::CTempFolder m_tree{"pemtar-library"};
  testsupport::CScopedServices<LibraryServices> m_library;
  // Turns a string number into "#" and the number, so a label of 342 reads "#342" whatever
  // language files exist.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  std::set<std::string> m_true;
  Filter m_filter;
  std::string m_savedVrin;
  std::string m_savedMaster;
};

// One folder holds a case for each rule of a menu: sorting by order, ties, a hidden node, a file
// that does not parse, a foreign root element, and subfolders with and without an index.xml.
TEST_F(LibraryDirectoryTest, MenusListTheirNodesInOrder)
{
  // The index.xml of the listed folder names the list itself and does not appear as an entry.
  System("video/index.xml", Node("", "<label>342</label>"));
  System("video/c.xml", Node("order=\"3\" type=\"folder\"", "<label>C</label><path>/c</path>"));
  System("video/a.xml", Node("order=\"1\" type=\"folder\"",
                             "<label>A</label><icon>known.png</icon><path>/a</path>"));
  System("video/b1.xml", Node("order=\"2\" type=\"folder\"",
                              "<label>B1</label><icon>unknown.png</icon><path>/b</path>"));
  System("video/b2.xml", Node("order=\"2\" type=\"folder\"", "<label>B2</label><path>/b</path>"));
  // Order 0 would sort before A, so the first entry alone tells whether the node is visible.
  System("video/hidden.xml",
         Node("order=\"0\" visible=\"Library.HasContent(Movies)\" type=\"folder\"",
              "<label>Hidden</label><path>/h</path>"));
  System("video/broken.xml", "<node><label>x");
  System("video/other.xml", "<menu/>");
  // A subfolder is listed by the label and order of its own index.xml; "bare" below has none and
  // is expected to be left out.
  System("video/sub/index.xml", Node("order=\"4\"", "<label>Sub</label>"));
  System("video/bare/x.xml", Node("type=\"folder\"", "<label>X</label><path>/x</path>"));

  testsupport::CLogCapture log;
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/", items));
  // Equal orders keep the order of the folder listing.
  CFileItemList raw;
  // The order in which a file system returns b1.xml and b2.xml is not fixed, so the expected order
  // of the tie is taken from a plain listing of the same folder.
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(m_tree.Path("vrin/system/library/video"), raw));
  std::vector<std::string> ties;
  for (int i = 0; i < raw.Size(); ++i)
  {
    const std::string name = raw[i]->GetLabel();
    if (name == "b1.xml" || name == "b2.xml")
      ties.push_back(name == "b1.xml" ? "B1" : "B2");
  }
  ASSERT_EQ(ties.size(), 2u);
  EXPECT_EQ(Labels(items), (std::vector<std::string>{"A", ties[0], ties[1], "C", "Sub"}));
  EXPECT_EQ(items.GetLabel(), "#342") << "a number is a localized string";
  EXPECT_EQ(items[0]->GetIconImage(), "known.png");
  // B1 sits at index 1 or 2 depending on how the tie fell.
  EXPECT_EQ(items[ties[0] == "B1" ? 1 : 2]->GetIconImage(), "")
      << "an icon the skin lacks is not set";
  // The node file is addressed as a folder, with a slash after ".xml"; ShippedNodesLoad relies on
  // this form to tell nodes from menus.
  EXPECT_EQ(items[0]->GetPath(), "library://video/a.xml/");
  EXPECT_TRUE(items[0]->m_bIsFolder);
  EXPECT_EQ(log.Count("does not parse"), 1u) << "a broken node says so once";

  // A visible node shows once its condition holds.
  m_true.insert("Library.HasContent(Movies)");
  // The same URL is listed a second time, so this also checks that visibility is judged anew and
  // not kept from the first listing.
  CFileItemList again;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/", again));
  EXPECT_EQ(again[0]->GetLabel(), "Hidden");
}

TEST_F(LibraryDirectoryTest, NodesListDirectly)
{
  testsupport::CTempFolder films("pemtar-library-films");
  films.Write("a.mkv", "x");
  films.Write("b.mkv", "y");
  // The path points outside the library tree, so the two items counted below can only come from
  // following the node's <path>.
  System("video/films.xml",
         Node("type=\"folder\"", "<label>Films</label><path>" + films.Path("") + "</path>"));
  System("video/hidden.xml", Node("visible=\"False\" type=\"folder\"", "<path>/x</path>"));
  System("video/odd.xml", Node("type=\"odd\"", "<path>/x</path>"));
  System("video/nopath.xml", Node("type=\"folder\"", "<label>N</label>"));

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/films.xml/", items));
  EXPECT_EQ(items.Size(), 2);
  EXPECT_TRUE(XFILE::CDirectory::Exists("library://video/films.xml/"));

  // Each path fails for its own reason: a condition that does not hold, an unknown type, a folder
  // node without <path>, and a file that does not exist.
  for (const char* path : {"library://video/hidden.xml/", "library://video/odd.xml/",
                           "library://video/nopath.xml/", "library://video/nosuch.xml/"})
  {
    SCOPED_TRACE(path);
    CFileItemList none;
    EXPECT_FALSE(XFILE::CDirectory::GetDirectory(path, none));
  }
  EXPECT_FALSE(XFILE::CDirectory::Exists("library://video/nosuch.xml/"));
}

TEST_F(LibraryDirectoryTest, FilterNodesListTheirSmartPlaylist)
{
  // <content> arrives as the type and <label> as the name, while the node itself is passed on so
  // that its <rule> can be read.
  System("video/new.xml", Node("type=\"filter\"",
                               "<label>New films</label><content>movies</content>"
                               "<rule field=\"year\" operator=\"is\"><value>2016</value></rule>"));
  // Has no <content>, so the listing must fail and log the reason once.
  System("video/empty.xml", Node("type=\"filter\"", "<label>E</label>"));

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/new.xml/", items));
  EXPECT_EQ(m_filter.type, "movies");
  EXPECT_EQ(m_filter.name, "New films");
  EXPECT_TRUE(m_filter.hasRule);
  EXPECT_EQ(items.GetProperty("library.filter").asString(), "true");
  EXPECT_EQ(items.GetPath(), "videodb://movies/titles/?xsp=x");

  testsupport::CLogCapture log;
  CFileItemList none;
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("library://video/empty.xml/", none));
  EXPECT_EQ(log.Count("<content> tag must not be empty"), 1u);

  // Without the smart playlists a filter node cannot list.
  testsupport::CScopedServices<LibraryServices> unfilled;
  // The same node listed at the start of this test, so the failure comes from the replaced
  // services and not from the XML.
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("library://video/new.xml/", none));
}

TEST_F(LibraryDirectoryTest, TheProfilesNodesReplaceTheShippedOnesOfALibrary)
{
  System("video/shipped.xml", Node("type=\"folder\"", "<label>Shipped</label><path>/s</path>"));
  System("music/shipped.xml", Node("type=\"folder\"", "<label>Music</label><path>/m</path>"));
  // A single file in the profile's video folder is enough to replace all shipped video nodes;
  // music has no profile folder and keeps its own.
  Profile("video/own.xml", Node("type=\"folder\"", "<label>Own</label><path>/o</path>"));

  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/", items));
  EXPECT_EQ(Labels(items), std::vector<std::string>{"Own"});
  EXPECT_FALSE(XFILE::CDirectory::Exists("library://video/shipped.xml/"));
  CFileItemList music;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://music/", music));
  EXPECT_EQ(Labels(music), std::vector<std::string>{"Music"});
}

// Every menu the program ships lists, and every node file in it reads.
TEST_F(LibraryDirectoryTest, ShippedNodesLoad)
{
  UseShippedNodes();
  m_true.clear();
  // The fixture's lambda would answer false to each condition, as m_true is empty, and nodes that
  // carry one would drop out of the walk unchecked.
  m_library.Update([](LibraryServices& library) { library.evaluateCondition.Reset(); });

  testsupport::CLogCapture log;
  int nodes = 0;
  std::vector<std::string> menus = {"library://video/", "library://music/"};
  // Walks the menus with a work list: a submenu found in a listing is pushed and listed in a later
  // round, until none is left.
  while (!menus.empty())
  {
    const std::string menu = menus.back();
    menus.pop_back();
    SCOPED_TRACE(menu);
    CFileItemList items;
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(menu, items));
    EXPECT_FALSE(items.GetLabel().empty());
    for (int i = 0; i < items.Size(); ++i)
    {
      const std::string path = items[i]->GetPath();
      EXPECT_FALSE(items[i]->GetLabel().empty()) << path;
      if (path.find(".xml/") == std::string::npos)
      {
        menus.push_back(path);
        continue;
      }
      XFILE::CLibraryDirectory directory;
      const std::string file = directory.GetNode(CURL(path));
      ASSERT_FALSE(file.empty()) << path;
      const TiXmlElement* node = directory.LoadNode(file);
      ASSERT_NE(node, nullptr) << path;
      EXPECT_STREQ(node->Attribute("type"), "folder") << path;
      ++nodes;
    }
  }
  // Keeps the test from passing on menus that list next to nothing.
  EXPECT_GT(nodes, 20);
  // The capture spans the whole walk, so a warning from any menu or node fails here, with the log
  // text shown.
  EXPECT_EQ(log.Count("WARNING"), 0u) << log.Text();
  EXPECT_EQ(log.Count("ERROR"), 0u) << log.Text();
}

// The playlists folder holds the saved and smart playlists and the entry that
// makes a new one: the video menu is the way a user gets there.
TEST_F(LibraryDirectoryTest, TheShippedVideoMenuLeadsToThePlaylists)
{
  UseShippedNodes();
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("library://video/", items));
  std::vector<std::string> targets;
  for (int i = 0; i < items.Size(); ++i)
  {
    XFILE::CLibraryDirectory directory;
    const TiXmlElement* node = directory.LoadNode(directory.GetNode(CURL(items[i]->GetPath())));
    const TiXmlElement* path = node != nullptr ? node->FirstChildElement("path") : nullptr;
    // Entries without a <path> text, such as submenus, add nothing, so targets.back() below is the
    // last entry that has a target.
    if (path != nullptr && path->GetText() != nullptr)
      targets.emplace_back(path->GetText());
  }
  EXPECT_TRUE(std::find(targets.begin(), targets.end(), "special://videoplaylists/") !=
              targets.end())
      << ::testing::PrintToString(targets);
  // The sources stay the last entry, after the playlists.
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back(), "sources://video/");
}

} // namespace
