/*
 * Checks how the manager reads plug-in descriptors and how its Init deals with a framework that
 * fails. The reading tests parse a descriptor from text and put their questions to the program's
 * single manager, which needs no Init for them. The Init tests build managers of their own over a
 * framework that wraps the real indexer and fails at one chosen step, then compare the log, the
 * folders registered and the number of plug-ins indexed.
 */
#include "addons/AddonMgr.h"

#include "addons/DescriptorIndexer.h"
#include "addons/test/AddonTestFolders.h"
#include "core/VRINTinyXML.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace ADDON;
using addonstest::AllPlatforms;
using addonstest::Descriptor;
using addonstest::Plugin;

namespace
{

// The reference points into the plug-in record, so the caller has to keep the record alive. An
// extension index out of range throws.
const CPluginConfigElement& Config(const PluginInfoPtr& plugin, size_t extension = 0)
{
  return plugin->extensions.at(extension).configuration;
}

class AddonMgrTest : public ::testing::Test
{
protected:
  // The shared instance is enough for tests that only read; those that call Init make their own,
  // so that nothing stays loaded in this one.
  CAddonMgr& m_manager = CAddonMgr::GetInstance();
  addonstest::CAddonFolders m_folders;
};

TEST_F(AddonMgrTest, TranslatedStringsFollowTheInterfaceLanguage)
{
  const PluginInfoPtr plugin = Plugin(Descriptor(
      "a",
      "<extension point=\"vrin.addon.metadata\">"
      "<summary>plain</summary><summary lang=\"de_DE\">deutsch</summary>"
      "<summary lang=\"en\">english</summary>"
      "<description lang=\"fr\">français</description>"
      "<disclaimer lang=\"no\">norsk</disclaimer><disclaimer lang=\"en_GB\">british</disclaimer>"
      "</extension>"));
  // The cases show the order of choice. A text in the interface language wins, "no" also serving
  // nb_NO. Next comes the text without a language, even where "en" stands beside it and the locale
  // is en_GB. British English is the last resort, as for the disclaimer under de_DE. A text in a
  // foreign language only, like the French description under en_GB, gives an empty string.
  struct Case
  {
    const char* locale;
    const char* tag;
    const char* text;
  } cases[] = {
      {"de_DE", "summary", "deutsch"},    {"fr_FR", "summary", "plain"},
      {"en_GB", "summary", "plain"},      {"en_GB", "description", ""},
      {"fr", "description", "français"},  {"nb_NO", "disclaimer", "norsk"},
      {"de_DE", "disclaimer", "british"}, {"", "summary", "plain"},
      {"de_DE", "missing", ""},
  };
  for (const Case& c : cases)
  {
    // The language is set before each query on the same manager, which must follow the change and
    // not remember its first choice.
    m_folders.SetLocale(c.locale);
    EXPECT_EQ(c.text, m_manager.GetTranslatedString(&Config(plugin), c.tag))
        << c.locale << " " << c.tag;
  }
  EXPECT_EQ("", m_manager.GetTranslatedString(nullptr, "summary"));
}

TEST_F(AddonMgrTest, ReadsValuesAndElementsOfAnExtension)
{
  const PluginInfoPtr plugin = Plugin(
      Descriptor("a", "<extension point=\"x\" library_linux=\"liba.so\" "
                      "library_windx=\"a.dll\" library_windows=\"b.dll\">"
                      "<platform>  linux   osx </platform><blank>   </blank><empty/>"
                      "<item>1</item><other/><item>2</item></extension>"));
  const CPluginConfigElement* base = &Config(plugin);
  // Starts with a word in it to show that the call replaces the list, unlike GetExtElements, which
  // appends. The value is split at runs of blanks, so "  linux   osx " gives two words and no
  // empty ones.
  std::vector<std::string> words = {"stale"};
  EXPECT_TRUE(m_manager.GetExtValues(base, "platform", words));
  EXPECT_EQ((std::vector<std::string>{"linux", "osx"}), words);
  // The XML reader drops text of blanks only: such a value reads as empty.
  EXPECT_FALSE(m_manager.GetExtValues(base, "blank", words));
  // A failed call empties the list as well; it does not leave linux and osx standing.
  EXPECT_TRUE(words.empty());
  EXPECT_FALSE(m_manager.GetExtValues(base, "empty", words));
  EXPECT_FALSE(m_manager.GetExtValues(base, "missing", words));
  EXPECT_FALSE(m_manager.GetExtValues(nullptr, "platform", words));

  std::vector<const CPluginConfigElement*> items;
  EXPECT_TRUE(m_manager.GetExtElements(base, "item", items));
  ASSERT_EQ(2u, items.size());
  // A missing attribute reads as an empty string, so the sum is just the value of the second item.
  // The element between the two items was passed over.
  EXPECT_EQ("2", m_manager.GetExtValue(items[1], "@missing") + *items[1]->value);
  // The list is appended to: true while it holds anything.
  EXPECT_TRUE(m_manager.GetExtElements(base, "none", items));
  items.clear();
  EXPECT_FALSE(m_manager.GetExtElements(base, "none", items));
  EXPECT_FALSE(m_manager.GetExtElements(nullptr, "item", items));
  EXPECT_FALSE(m_manager.GetExtElements(base, "", items));

  // Of the three library attributes the one for Linux is taken, so this expectation and those of
  // PlatformSupport hold for a Linux build.
  EXPECT_EQ("liba.so", m_manager.GetPlatformLibraryName(base));
  EXPECT_EQ("", m_manager.GetExtValue(nullptr, "@library"));
  EXPECT_EQ(nullptr, CAddonMgr::GetExtension(plugin.get(), "y"));
  EXPECT_EQ(nullptr, CAddonMgr::GetExtension(nullptr, "x"));
}

TEST_F(AddonMgrTest, PlatformSupport)
{
  // A metadata extension must be present, under either of the two point names. Without a platform
  // in it the add-on fits everywhere; with one, the list must contain "all" or "linux" in just
  // that spelling, so "Linux" is turned down.
  struct Case
  {
    const char* metadata;
    bool supported;
  } cases[] = {
      {"<extension point=\"vrin.addon.metadata\"/>", true},
      {"<extension point=\"vrin.addon.metadata\"><platform>all</platform></extension>", true},
      {"<extension point=\"mivo.addon.metadata\"><platform>linux osx</platform></extension>", true},
      {"<extension point=\"vrin.addon.metadata\"><platform>osx</platform></extension>", false},
      {"<extension point=\"vrin.addon.metadata\"><platform>windx windows</platform></extension>",
       false},
      // Blanks only read as no value at all.
      {"<extension point=\"vrin.addon.metadata\"><platform>   </platform></extension>", true},
      {"<extension point=\"vrin.addon.metadata\"><platform></platform></extension>", true},
      {"<extension point=\"vrin.addon.metadata\"><platform>Linux</platform></extension>", false},
      {"<extension point=\"vrin.python.script\"/>", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.supported,
              m_manager.PlatformSupportsAddon(Plugin(Descriptor("a", c.metadata)).get()))
        << c.metadata;
  EXPECT_FALSE(m_manager.PlatformSupportsAddon(nullptr));
}

// Passes through to the indexer, failing the step it is told to.
class CFailingFramework : public IPluginFramework
{
public:
  // The steps in the order Init takes them. None lets everything through to the indexer.
  enum Step
  {
    None,
    FailInit,
    Context,
    Collection,
    Logger
  };
  explicit CFailingFramework(Step step) : m_step(step) {}

  void SetFatalErrorHandler(std::function<void(const std::string&)> handler) override
  {
    m_indexer.SetFatalErrorHandler(std::move(handler));
  }
  int Init() override { return m_step == FailInit ? PluginErrorResource : m_indexer.Init(); }
  void Destroy() override { m_indexer.Destroy(); }
  // Defined further down, because it creates a CContext, which is only declared at this point.
  std::unique_ptr<IPluginContext> CreateContext(int& status) override;
  const CPluginConfigElement* LookupCfgElement(const CPluginConfigElement* base,
                                               const std::string& path) const override
  {
    return m_indexer.LookupCfgElement(base, path);
  }
  std::optional<std::string> LookupCfgValue(const CPluginConfigElement* base,
                                            const std::string& path) const override
  {
    return m_indexer.LookupCfgValue(base, path);
  }

  // Kept in the framework and not in the context, so that the test can read it through its pointer
  // whatever became of the context.
  std::vector<std::string> m_collections;

private:
  class CContext;
  Step m_step;
  CDescriptorIndexer m_indexer;
};

// Wraps the indexer's context, which it owns, and refers back to the framework for the step to
// fail and the list of folders. The framework must therefore outlive the contexts it hands out.
class CFailingFramework::CContext : public IPluginContext
{
public:
  CContext(CFailingFramework& owner, std::unique_ptr<IPluginContext> inner)
      : m_owner(owner), m_inner(std::move(inner))
  {}
  int RegisterPluginCollection(const std::string& folder) override
  {
    // Noted before the failure is decided, so a refused folder counts too: the Collection case
    // sees one folder and not none.
    m_owner.m_collections.push_back(folder);
    return m_owner.m_step == Collection ? PluginErrorIo : m_inner->RegisterPluginCollection(folder);
  }
  int RegisterLogger(PluginLogger logger, int minSeverity) override
  {
    // Init registers the logger after the folders, so a failure here still leaves three of them in
    // the list.
    return m_owner.m_step == Logger ? PluginErrorResource
                                    : m_inner->RegisterLogger(std::move(logger), minSeverity);
  }
  int ScanPlugins(int flags) override { return m_inner->ScanPlugins(flags); }
  PluginInfoPtr GetPluginInfo(const std::string& id, int& status) override
  {
    return m_inner->GetPluginInfo(id, status);
  }
  std::vector<PluginInfoPtr> GetPluginsInfo(int& status) override
  {
    return m_inner->GetPluginsInfo(status);
  }
  std::vector<PluginExtensionPtr> GetExtensionsInfo(const std::string& point, int& status) override
  {
    return m_inner->GetExtensionsInfo(point, status);
  }
  PluginInfoPtr LoadPluginDescriptor(const std::string& folder, int& status) override
  {
    return m_inner->LoadPluginDescriptor(folder, status);
  }
  PluginInfoPtr LoadPluginDescriptorFromMemory(const std::string& text, int& status) override
  {
    return m_inner->LoadPluginDescriptorFromMemory(text, status);
  }
  PluginInfoPtr LoadPluginDescriptorFromElement(const TiXmlElement& element, int& status) override
  {
    return m_inner->LoadPluginDescriptorFromElement(element, status);
  }
  int UninstallPlugin(const std::string& id) override { return m_inner->UninstallPlugin(id); }

private:
  CFailingFramework& m_owner;
  std::unique_ptr<IPluginContext> m_inner;
};

std::unique_ptr<IPluginContext> CFailingFramework::CreateContext(int& status)
{
  if (m_step == Context)
  {
    // The caller gets both signs of failure, a status and a null context.
    status = PluginErrorResource;
    return nullptr;
  }
  auto inner = m_indexer.CreateContext(status);
  // If the indexer itself gives no context, null is passed on with the status it has set.
  return inner ? std::make_unique<CContext>(*this, std::move(inner)) : nullptr;
}

TEST_F(AddonMgrTest, InitStopsAtTheFirstFailingStep)
{
  // One add-on in each of two folders; the home folder has none but is registered all the same.
  // vis.a has no extension and still counts as indexed, which gives the two plug-ins expected when
  // nothing fails.
  m_folders.AddAddon("vrin", "skin.a",
                     Descriptor("skin.a", "<extension point=\"vrin.gui.skin\"/>"));
  m_folders.AddAddon("vrinbin", "vis.a", Descriptor("vis.a", ""));
  struct Case
  {
    CFailingFramework::Step step;
    const char* line;
    // How many folders the framework was offered before Init gave up.
    size_t collections;
  } cases[] = {
      {CFailingFramework::None, "", 3},
      {CFailingFramework::FailInit, "ADDONS: Fatal Error, cp_init() returned status: 1", 0},
      {CFailingFramework::Context, "ADDONS: Fatal Error, could not create a context", 0},
      {CFailingFramework::Collection,
       "ADDONS: Fatal Error, cp_register_pcollection() returned status: 3", 1},
      {CFailingFramework::Logger, "ADDONS: Fatal Error, cp_register_logger() returned status: 1",
       3},
  };
  for (const Case& c : cases)
  {
    // A new capture for each case, so a line logged by an earlier case cannot satisfy this one.
    testsupport::CLogCapture log;
    auto owned = std::make_unique<CFailingFramework>(c.step);
    // The manager takes the framework over. This pointer stays good until the manager ends with
    // the loop body.
    CFailingFramework* framework = owned.get();
    CAddonMgr manager(std::move(owned));
    const bool ok = c.step == CFailingFramework::None;
    EXPECT_EQ(ok, manager.Init()) << c.line;
    EXPECT_EQ(ok, manager.IsInitialized());
    EXPECT_EQ(c.collections, framework->m_collections.size()) << c.line;
    EXPECT_EQ(ok ? 2u : 0u, manager.GetIndexedPlugins().size()) << c.line;
    if (ok)
    {
      // The folders are registered in a fixed order: home, then vrin, then vrinbin.
      EXPECT_EQ(m_folders.Root("home") + "addons", framework->m_collections[0]);
      EXPECT_EQ(m_folders.Root("vrin") + "addons", framework->m_collections[1]);
      EXPECT_EQ(m_folders.Root("vrinbin") + "addons", framework->m_collections[2]);
      EXPECT_FALSE(log.Has("ERROR"));
    }
    else
      EXPECT_TRUE(log.Has(c.line)) << log.Text();
    // DeInit is called after a failed Init too and has to cope with having little or nothing to
    // undo.
    manager.DeInit();
    EXPECT_TRUE(manager.GetIndexedPlugins().empty());
  }
  testsupport::CLogCapture log;
  // A manager made without a framework can be built, but its Init fails and logs a line of its
  // own.
  CAddonMgr without(nullptr);
  EXPECT_FALSE(without.Init());
  EXPECT_TRUE(log.Has("ADDONS: Fatal Error, could not load libcpluff")) << log.Text();
}

TEST_F(AddonMgrTest, FrameworkLinesGoToTheLog)
{
  // The tag is never closed, so the descriptor cannot be parsed. Init succeeds nonetheless, and
  // the indexer's complaint reaches the log once, through the logger the manager registered.
  m_folders.AddAddon("vrin", "broken", "<addon id=\"broken\"");
  testsupport::CLogCapture log;
  CAddonMgr manager(std::make_unique<CDescriptorIndexer>());
  ASSERT_TRUE(manager.Init());
  EXPECT_EQ(1u, log.Count("ADDON: cpluff: 'unable to read ")) << log.Text();
}

} // namespace
