/*
 * Checks how CDescriptorIndexer turns add-on folders, text in memory and already parsed elements
 * into plugin records. The fixture starts a framework, opens one context over a home and a vrin
 * collection and captures what the context logs. The folder tests write descriptors, call
 * ScanPlugins and then look at the index, so a change on disk is expected in the results after the
 * next scan. Refusals are checked from two sides: the id is absent from Ids() and Errors() has
 * grown. The last two tests do without the fixture, since they need a bare framework or just the
 * id rule.
 */
#include "addons/DescriptorIndexer.h"

#include "addons/test/AddonTestFolders.h"
#include "core/VRINTinyXML.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ADDON;
using addonstest::Descriptor;

namespace
{

// All opening tags are written before the closing ones, so depth is a level of nesting and not a
// number of siblings: 2 gives a inside a. Zero gives an empty string.
std::string Nested(int depth)
{
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<a>";
  for (int i = 0; i < depth; ++i)
    text += "</a>";
  return text;
}

struct CLoggedLine
{
  int severity;
  std::string message;
};

class DescriptorIndexerTest : public ::testing::Test
{
protected:
  // A failed ASSERT here keeps the test body from running, so the tests may use m_context without
  // checking it for null.
  void SetUp() override
  {
    ASSERT_EQ(PluginOk, m_framework.Init());
    int status = -1;
    m_context = m_framework.CreateContext(status);
    ASSERT_TRUE(m_context);
    // Registered ahead of the collections and of any scan, so that nothing a scan logs is missed.
    // The lambda captures this and appends to m_lines, which Errors() counts later.
    m_context->RegisterLogger(
        [this](int severity, const std::string& message, const std::string&) {
          m_lines.push_back({severity, message});
        },
        PluginLogDebug);
    // ARescanSeesAddedChangedAndRemovedFolders relies on both collections: with c in each, it
    // expects home's 3.0.0 and not vrin's 1.0.0.
    m_context->RegisterPluginCollection(m_folders.Root("home") + "addons");
    m_context->RegisterPluginCollection(m_folders.Root("vrin") + "addons");
  }

  // Gives one "id=version" string per record in the order the context returns them. Tests compare
  // the whole vector, so a duplicate, a leftover or a changed order fails as well as a wrong
  // version.
  std::vector<std::string> Ids()
  {
    int status = -1;
    std::vector<std::string> ids;
    for (const PluginInfoPtr& plugin : m_context->GetPluginsInfo(status))
      ids.push_back(plugin->identifier + "=" + plugin->version);
    return ids;
  }

  // Relies on severities rising in number: PluginLogError and whatever lies above it count, a
  // warning does not.
  size_t Errors() const
  {
    size_t count = 0;
    for (const CLoggedLine& line : m_lines)
      count += line.severity >= PluginLogError ? 1 : 0;
    return count;
  }

  addonstest::CAddonFolders m_folders;
  CDescriptorIndexer m_framework;
  // Declared after m_framework and m_folders, so it is destroyed before them: the context goes
  // first, then the framework that made it, then the folders it scanned.
  std::unique_ptr<IPluginContext> m_context;
  std::vector<CLoggedLine> m_lines;
};

TEST_F(DescriptorIndexerTest, ReadsTheRecordOfADescriptor)
{
  m_folders.AddAddon("vrin", "script.a",
                     Descriptor("script.a",
                                "<backwards-compatibility abi=\"0.9\"/>"
                                "<requires><import addon=\"vrin.python\" version=\"2.1\"/>"
                                "<import addon=\"script.b\" optional=\"true\"/></requires>"
                                "<extension point=\"vrin.python.script\" library=\"run.py\">"
                                "<provides>video</provides></extension>",
                                "1.2.3"));
  m_context->ScanPlugins(1);
  int status = -1;
  const PluginInfoPtr plugin = m_context->GetPluginInfo("script.a", status);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(PluginOk, status);
  EXPECT_EQ("script.a", plugin->name);
  EXPECT_EQ("1.2.3", plugin->version);
  EXPECT_EQ("Tester", plugin->providerName);
  EXPECT_EQ("0.9", plugin->abiBcVersion);
  EXPECT_EQ(m_folders.Root("vrin") + "addons/script.a", plugin->pluginPath);
  // The second import names neither a version nor a true default: its missing version reads as an
  // empty string, while the first import's missing optional attribute reads as false.
  ASSERT_EQ(2u, plugin->imports.size());
  EXPECT_EQ("vrin.python", plugin->imports[0].pluginId);
  EXPECT_EQ("2.1", plugin->imports[0].version);
  EXPECT_FALSE(plugin->imports[0].optional);
  EXPECT_EQ("", plugin->imports[1].version);
  EXPECT_TRUE(plugin->imports[1].optional);
  ASSERT_EQ(1u, plugin->extensions.size());
  const CPluginExtension& extension = plugin->extensions[0];
  // The extension points back at the record that holds it, so the reference taken above is good
  // only while plugin keeps that record alive.
  EXPECT_EQ(plugin.get(), extension.plugin);
  EXPECT_EQ("vrin.python.script", extension.extPointId);
  // A leading @ asks for an attribute of the extension element, a bare name for the text of a
  // child: "@library" finds run.py, "provides" finds video.
  EXPECT_EQ("run.py", m_framework.LookupCfgValue(&extension.configuration, "@library"));
  EXPECT_EQ("video", m_framework.LookupCfgValue(&extension.configuration, "provides"));
  // A name that is not there gives a value that tests false, or a null element, so a caller has to
  // check before using either.
  EXPECT_FALSE(m_framework.LookupCfgValue(&extension.configuration, "@missing"));
  EXPECT_EQ(nullptr, m_framework.LookupCfgElement(&extension.configuration, "missing"));

  // An unknown id is an ordinary answer: null and a status other than PluginOk, with no error
  // logged.
  EXPECT_FALSE(m_context->GetPluginInfo("script.none", status));
  EXPECT_NE(PluginOk, status);
  EXPECT_EQ(0u, Errors());
}

TEST_F(DescriptorIndexerTest, ARescanSeesAddedChangedAndRemovedFolders)
{
  m_folders.AddAddon("vrin", "a", Descriptor("a", ""));
  const std::string b = m_folders.AddAddon("vrin", "b", Descriptor("b", ""));
  m_context->ScanPlugins(1);
  int status = -1;
  // Held across the rescan to show that a scan makes new records and does not rewrite those
  // already handed out.
  const PluginInfoPtr oldA = m_context->GetPluginInfo("a", status);
  ASSERT_EQ((std::vector<std::string>{"a=1.0.0", "b=1.0.0"}), Ids());

  // Writes into the folder a already has, so the list of folders alone would not show this change;
  // the scan has to notice the new content.
  m_folders.AddAddon("vrin", "a", Descriptor("a", "", "2.0.0"));
  std::filesystem::remove_all(b);
  m_folders.AddAddon("vrin", "c", Descriptor("c", ""));
  // The user's copy of an id wins over the installation's.
  m_folders.AddAddon("home", "c", Descriptor("c", "", "3.0.0"));
  m_context->ScanPlugins(1);
  EXPECT_EQ((std::vector<std::string>{"a=2.0.0", "c=3.0.0"}), Ids());
  // A record taken before stays as it was.
  EXPECT_EQ("1.0.0", oldA->version);

  // Uninstalling here takes the id out of the index but leaves its folder on disk, which is why
  // the next scan brings a=2.0.0 back.
  EXPECT_EQ(PluginOk, m_context->UninstallPlugin("a"));
  EXPECT_EQ((std::vector<std::string>{"c=3.0.0"}), Ids());
  m_context->ScanPlugins(1);
  EXPECT_EQ((std::vector<std::string>{"a=2.0.0", "c=3.0.0"}), Ids());
}

TEST_F(DescriptorIndexerTest, ExtensionsOfAPointKeepTheirAddOn)
{
  m_folders.AddAddon("vrin", "a", Descriptor("a", "<extension point=\"vrin.service\"/>"));
  m_folders.AddAddon("vrin", "b",
                     Descriptor("b", "<extension point=\"vrin.python.script\"/>"
                                     "<extension point=\"vrin.service\" start=\"login\"/>"));
  m_context->ScanPlugins(1);
  int status = -1;
  std::vector<PluginExtensionPtr> services = m_context->GetExtensionsInfo("vrin.service", status);
  // The two add-ons declare three extensions between them; b's vrin.python.script one must not be
  // among the two returned.
  ASSERT_EQ(2u, services.size());
  // Removed from the index, the add-on's record lives on with its extension.
  std::filesystem::remove_all(m_folders.Root("vrin") + "addons/b");
  m_context->ScanPlugins(1);
  EXPECT_EQ("b", services[1]->plugin->identifier);
  EXPECT_EQ("login", m_framework.LookupCfgValue(&services[1]->configuration, "@start"));
  // A new query finds a's extension alone, though the vector taken earlier still holds two.
  EXPECT_EQ(1u, m_context->GetExtensionsInfo("vrin.service", status).size());
}

TEST_F(DescriptorIndexerTest, DescriptorsThatAreNoAddOnAreLeftOutAndReportedOnce)
{
  // Each row has to cause exactly one error, because the expected count is the size of the table.
  // The control row writes its tab as a character reference, so the id must be judged after
  // entities are decoded.
  struct Case
  {
    const char* folder;
    std::string descriptor;
  } cases[] = {
      {"empty-id", Descriptor("", "")},
      {"dot-dot", Descriptor("..", "")},
      {"separator", Descriptor("a/b", "")},
      {"backslash", Descriptor("a\\b", "")},
      {"control", Descriptor("a&#9;b", "")},
      {"wrong-root", "<plugin id=\"p\" version=\"1.0\"/>"},
      {"not-xml", "<addon id=\"x\""},
      {"no-point", Descriptor("np", "<extension/>")},
      {"no-import-id", Descriptor("ni", "<requires><import version=\"1.0\"/></requires>")},
      {"too-deep", Descriptor("deep", Nested(CVRINTinyXML::MaxDepth + 10))},
  };
  for (const Case& c : cases)
    m_folders.AddAddon("vrin", c.folder, c.descriptor);
  // Shows that ten refused neighbours do not stop the scan from indexing a good folder.
  m_folders.AddAddon("vrin", "good", Descriptor("good", ""));

  m_context->ScanPlugins(1);
  EXPECT_EQ((std::vector<std::string>{"good=1.0.0"}), Ids());
  EXPECT_EQ(std::size(cases), Errors());
  // The folders are unchanged, so the count must stay at one error per row; reporting again would
  // double it.
  m_context->ScanPlugins(1);
  EXPECT_EQ(std::size(cases), Errors());
}

TEST_F(DescriptorIndexerTest, ReadsDescriptorsFromMemoryWithinBounds)
{
  int status = -1;
  PluginInfoPtr plugin = m_context->LoadPluginDescriptorFromMemory(
      Descriptor("mem", addonstest::AllPlatforms()), status);
  ASSERT_TRUE(plugin);
  // Text from memory has no folder, hence the empty path.
  EXPECT_EQ("", plugin->pluginPath);

  // The filler alone is MaxDescriptorText characters long, so the tags around it take the whole
  // over the limit.
  std::string huge = Descriptor(
      "huge", "<a>" + std::string(CDescriptorIndexer::MaxDescriptorText, 'x') + "</a>");
  EXPECT_FALSE(m_context->LoadPluginDescriptorFromMemory(huge, status));
  EXPECT_EQ(PluginErrorResource, status);
  EXPECT_FALSE(m_context->LoadPluginDescriptorFromMemory("<addon id=", status));
  EXPECT_NE(PluginOk, status);
  // The id rule holds for text from memory too, not just for scanned folders.
  EXPECT_FALSE(m_context->LoadPluginDescriptorFromMemory(Descriptor("..", ""), status));
}

// What an element is read as, field by field, in document order.
std::string Flattened(const CPluginConfigElement& element)
{
  std::string text = "<" + element.name;
  for (const auto& [name, value] : element.attributes)
    text += " " + name + "=[" + value + "]";
  // Keeps an absent value apart from an empty one: the first adds nothing, the second adds two
  // bars.
  text += element.value ? "|" + *element.value + "|" : "";
  for (const CPluginConfigElement& child : element.children)
    text += Flattened(child);
  return text + ">";
}

// A null record becomes "none", so two refusals compare equal and a refusal against a record shows
// up as a readable difference.
std::string Flattened(const PluginInfoPtr& plugin)
{
  if (!plugin)
    return "none";
  std::string text = plugin->identifier + "|" + plugin->name + "|" + plugin->version + "|" +
                     plugin->providerName + "|" + plugin->pluginPath + "|" + plugin->abiBcVersion;
  for (const CPluginImport& import : plugin->imports)
    text += " import " + import.pluginId + "@" + import.version + (import.optional ? "?" : "");
  for (const CPluginExtension& extension : plugin->extensions)
    text += " " + extension.extPointId + Flattened(extension.configuration);
  return text;
}

// An index entry read where it lies in its document is the record its text
// printed and parsed alone would give, entities, CDATA, white space and
// refusals included.
TEST_F(DescriptorIndexerTest, AnIndexEntryReadInPlaceIsTheRecordOfItsText)
{
  // The last three entries must be refused: an unsafe id, an extension without a point and an
  // import without an add-on.
  const char* const entries[] = {
      R"(<addon id="plugin.a" name="A &amp; B" version="1.2" provider-name="P &lt;p&gt;">
           <backwards-compatibility abi="1.0"/>
           <requires><import addon="vrin.python" version="2.25.0"/>
             <import addon="script.six" version="1.15" optional="true"/></requires>
           <extension point="vrin.python.pluginsource" library="main.py">
             <provides>video   audio</provides></extension>
           <extension point="vrin.addon.metadata">
             <summary lang="de_DE">Filme &amp; Serien</summary>
             <description><![CDATA[<b>bold</b> & more]]></description>
             <platform> all </platform><!-- not read --></extension></addon>)",
      R"(<addon id="skin.b"><extension point="vrin.gui.skin"><res width="1280"/>text<res/>
           tail</extension></addon>)",
      R"(<addon id=".."><extension point="vrin.gui.skin"/></addon>)",
      R"(<addon id="x"><extension library="x.py"/></addon>)",
      R"(<addon id="y"><requires><import version="1"/></requires></addon>)",
  };
  for (const char* entry : entries)
  {
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(std::string("<addons>") + entry + "</addons>", TIXML_ENCODING_UTF8))
        << entry;
    const TiXmlElement& element = *document.RootElement()->FirstChildElement("addon");
    // Prints the element back to text, so that the second load starts from a document in which the
    // entry is the root.
    TiXmlPrinter printer;
    element.Accept(&printer);
    int status = -1;
    const PluginInfoPtr inPlace = m_context->LoadPluginDescriptorFromElement(element, status);
    // Saved now because the next call overwrites status.
    const int inPlaceStatus = status;
    const PluginInfoPtr fromText = m_context->LoadPluginDescriptorFromMemory(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + printer.Str(), status);
    EXPECT_EQ(Flattened(fromText), Flattened(inPlace)) << entry;
    EXPECT_EQ(status, inPlaceStatus) << entry;
  }
}

TEST(DescriptorIndexerIdTest, KeepsIdsInsideTheirFolder)
{
  // Dots inside a name are fine, as in "a..b"; the refused ids "." and ".." consist of dots alone.
  for (const char* id : {"skin.pemtar", "a..b", "plugin.video.x-y_z", "résumé"})
    EXPECT_TRUE(CDescriptorIndexer::IsSafeId(id)) << id;
  // Held as std::string with an explicit length of 3 for the last id: as a C string it would end
  // at the zero byte and test just "a".
  for (const std::string& id :
       {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
        std::string("a\\b"), std::string("a\nb"), std::string("a\x7f"), std::string("a\0b", 3)})
    EXPECT_FALSE(CDescriptorIndexer::IsSafeId(id)) << id;
}

TEST(DescriptorIndexerContextTest, AContextNeedsAnInitialisedFramework)
{
  CDescriptorIndexer framework;
  // Starts as PluginOk, so the check below passes only if CreateContext itself writes a failure.
  int status = PluginOk;
  EXPECT_FALSE(framework.CreateContext(status));
  EXPECT_NE(PluginOk, status);
  framework.Init();
  EXPECT_TRUE(framework.CreateContext(status));
  // Destroy takes the framework back to where it was before Init, and contexts are refused again.
  framework.Destroy();
  EXPECT_FALSE(framework.CreateContext(status));
}

} // namespace
