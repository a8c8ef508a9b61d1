#include "core/POUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using testsupport::CTempFolder;

namespace
{

// A failed stat is recorded as a test failure, and the zero-initialised struct then makes the
// result 0 instead of garbage.
ino_t InodeOf(const std::string& path)
{
  struct stat info
  {};
  EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
  return info.st_ino;
}

class XmlFileAccess : public ::testing::Test
{
protected:
  void SetUp() override { testsupport::WireVfs(); }

  CTempFolder m_tree;
};

TEST_F(XmlFileAccess, DocumentsLoadAndSaveThroughTheFileSystem)
{
  const std::string path = m_tree.Write(
      "sources.xml", "<?xml version=\"1.0\" "
                     "encoding=\"UTF-8\"?>\n<sources><path>/m\xC3\xBCsic/</path></sources>\n");
  // Taken before the save: if SaveFile puts another file under the same name, the inode read
  // afterwards differs.
  const ino_t before = InodeOf(path);

  CVRINTinyXML doc;
  ASSERT_TRUE(doc.LoadFile(path)) << doc.ErrorDesc();
  EXPECT_EQ("UTF-8", doc.GetUsedCharset());
  std::string value;
  ASSERT_TRUE(XmlHelpers::GetStringValue(doc.RootElement(), "path", value));
  EXPECT_EQ("/m\xC3\xBCsic/", value);

  XmlHelpers::SetPath(doc.RootElement(), "path", "/video/");
  ASSERT_TRUE(doc.SaveFile(path));
  EXPECT_NE(before, InodeOf(path)); // replaced, not rewritten in place
  // The folder must hold the document alone, so the save has left no temporary file behind.
  EXPECT_EQ((std::vector<std::string>{"sources.xml"}), [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_tree.Root()))
      names.push_back(entry.path().filename().string());
    return names;
  }());

  CVRINTinyXML again;
  ASSERT_TRUE(again.LoadFile("file://" + path));
  std::vector<std::string> paths;
  ASSERT_TRUE(XmlHelpers::GetStringArray(again.RootElement(), "path", paths));
  // Two values in document order: SetPath added a second element beside the first instead of
  // replacing it.
  EXPECT_EQ((std::vector<std::string>{"/m\xC3\xBCsic/", "/video/"}), paths);

  // A save that cannot happen leaves the file as it was.
  EXPECT_FALSE(again.SaveFile(m_tree.Path("missing/sources.xml")));
  CVRINTinyXML missing;
  EXPECT_FALSE(missing.LoadFile(m_tree.Path("missing/sources.xml")));
  EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, missing.ErrorId());
}

TEST_F(XmlFileAccess, SpecialPathsAreSavedInPlace)
{
  // The temp path outlives the test, so it is put back below. The checks before that are EXPECT,
  // since a failing ASSERT would return at once and leave it pointing at this test's folder.
  const std::string oldTemp = CSpecialPaths::GetPath("temp");
  CSpecialPaths::SetTempPath(m_tree.Root().string() + "/");

  CVRINTinyXML doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
  TiXmlNode* root = doc.InsertEndChild(TiXmlElement("settings"));
  XmlHelpers::SetBoolean(root, "mute", true);
  EXPECT_TRUE(doc.SaveFile("special://temp/guisettings.xml"));
  EXPECT_TRUE(doc.SaveFile("special://temp/guisettings.xml")); // over the first one

  CVRINTinyXML again;
  EXPECT_TRUE(again.LoadFile("special://temp/guisettings.xml"));
  CSpecialPaths::SetTempPath(oldTemp);

  bool mute = false;
  EXPECT_TRUE(XmlHelpers::GetBoolean(again.RootElement(), "mute", mute));
  EXPECT_TRUE(mute);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_tree.Root()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ((std::vector<std::string>{"guisettings.xml"}), names);
}

TEST_F(XmlFileAccess, PoFilesLoadThroughTheFileSystem)
{
  const std::string path = m_tree.Write(
      "strings.po",
      "msgid \"\"\nmsgstr \"\"\n\nmsgctxt \"#7\"\nmsgid \"Seven\"\nmsgstr \"Sieben\"\n");
  CPODocument po;
  ASSERT_TRUE(po.LoadFile(path));
  // The first entry handed out is number 7, from "#7" in msgctxt; the header with the empty msgid
  // is not returned as an entry.
  ASSERT_TRUE(po.GetNextEntry());
  EXPECT_EQ(POEntryType::NumericId, po.GetEntryType());
  EXPECT_EQ(7, po.GetEntryID());
  po.ParseEntry(false);
  EXPECT_EQ("Sieben", po.GetMsgstr());

  // A missing file is an ordinary outcome: LoadFile returns false and logs no error.
  testsupport::CLogCapture log;
  EXPECT_FALSE(CPODocument().LoadFile(m_tree.Path("missing.po")));
  EXPECT_FALSE(log.Has("ERROR"));
}

} // namespace
