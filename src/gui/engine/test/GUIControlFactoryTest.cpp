/*
 * Turns the XML text of single control elements into controls through CGUIControlFactory and
 * checks the values the factory read from them. SetUp registers creators that copy the
 * CControlValues they receive into m_values and return a CRecordingControl, which notes the order
 * of some later setter calls. Create parses the text and calls the factory for window 7; Read
 * wraps loose elements in a control, throws the control away and returns the copied values. Each
 * call replaces m_values, so results must be checked before the next one. The creator registry,
 * the strings and the profile path outlive a test and are put back.
 */
#include "gui/engine/GUIControlFactory.h"

#include "core/VRINTinyXML.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/engine/GUIControlGroup.h"
#include "jobs/services/RssManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TempFolder.h"
#include "testsupport/TestControl.h"
#include "testsupport/VfsWiring.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using testsupport::CTestControl;

namespace
{

// Keeps the values its creator was handed and the order of the settings
// the factory applies afterwards.
class CRecordingControl : public CTestControl
{
public:
  // Takes over just the placement and the ids. Everything else the test wants to see has to arrive
  // through the setters or be read from m_values.
  explicit CRecordingControl(const CGUIControlFactory::CControlValues& values)
      : CTestControl(values.parentID, values.id, values.posX, values.posY, values.width,
                     values.height)
  {}
  // Each of the four overrides notes its name and then calls the base class, so the control still
  // behaves normally and its getters can be checked afterwards.
  void SetHitRect(const CRect& rect, uint32_t color) override
  {
    calls.push_back("hitrect");
    CTestControl::SetHitRect(rect, color);
  }
  void SetPulseOnSelect(bool pulse) override
  {
    calls.push_back("pulse");
    CTestControl::SetPulseOnSelect(pulse);
  }
  void SetCamera(const CPoint& camera) override
  {
    calls.push_back("camera");
    CTestControl::SetCamera(camera);
  }
  void SetStereoFactor(float factor) override
  {
    calls.push_back("depth");
    CTestControl::SetStereoFactor(factor);
  }
  std::vector<std::string> calls;
};

class GUIControlFactoryTest : public ::testing::Test
{
protected:
  // The language files are read through the virtual file system.
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // The creators capture this fixture, while the registry belongs to the factory class. TearDown
    // therefore has to unregister the same types, or a later test would call into a destroyed
    // fixture.
    for (int type : kRegistered)
      CGUIControlFactory::RegisterCreator(type, [this](const auto& values) -> CGUIControl* {
        m_values = values;
        return new CRecordingControl(values);
      });

    // The msgstr entries are empty, so the msgid serves as the text: 123 gives "One two three" and
    // 541 gives "Wrap view".
    const std::string po = m_temp.Folder() + "strings.po";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadPoFile reads it.
    std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\n"
                         "msgctxt \"#123\"\nmsgid \"One two three\"\nmsgstr \"\"\n\n"
                         "msgctxt \"#541\"\nmsgid \"Wrap view\"\nmsgstr \"\"\n";
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadPoFile(po, true));
  }

  void TearDown() override
  {
    for (int type : kRegistered)
      CGUIControlFactory::UnregisterCreator(type);
    // The string table is shared as well, so the texts loaded here must not reach other tests.
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
  }

  // Creates a control from the text of one control element.
  std::unique_ptr<CGUIControl> Create(const std::string& xml, bool insideContainer = false,
                                      const CRect& parent = CRect(0, 0, 100, 200))
  {
    // Clears the values of the previous control. If the factory refuses this element no creator
    // runs, and m_values stays empty instead of showing old data.
    m_values.reset();
    CVRINTinyXML document;
    document.Parse(xml);
    // An ASSERT cannot be used here, because it needs a function that returns void.
    EXPECT_NE(document.RootElement(), nullptr) << xml;
    CGUIControlFactory factory;
    return std::unique_ptr<CGUIControl>(
        factory.CreateFromXml(7, parent, document.RootElement(), insideContainer));
  }

  // The values of a test control made of these elements.
  const CGUIControlFactory::CControlValues& Read(const std::string& elements,
                                                 bool insideContainer = false,
                                                 const std::string& type = "image",
                                                 const CRect& parent = CRect(0, 0, 100, 200))
  {
    // The control is destroyed when Read returns; what the tests look at is the copy the creator
    // left in m_values.
    const auto control = Create("<control type=\"" + type + "\">" + elements + "</control>",
                                insideContainer, parent);
    EXPECT_NE(control, nullptr) << elements;
    // Reading an empty optional is undefined, so after a refused element, already reported above,
    // default values stand in and the test can go on.
    if (!m_values)
      m_values.emplace();
    return *m_values;
  }

  // Groups are missing on purpose of the tests below: outside a container the factory makes them
  // without a creator, and inside one the type has to be refused. A type added here is registered
  // and unregistered automatically.
  static constexpr int kRegistered[] = {
      GuiControlButton,    GuiControlImage, GuiControlBorderedImage, GuiControlLabel,
      GuiControlListLabel, GuiControlRss,   GuiContainerPanel};

  testsupport::CTempFolder m_temp{"pemtar-factory"};
  testsupport::CScriptedInfoManager m_info;
  std::optional<CGUIControlFactory::CControlValues> m_values;
};

TEST_F(GUIControlFactoryTest, TypeWordsAndTheClassesBehindThem)
{
  // Case does not matter, but the whole word has to match: "buttons" is unknown.
  for (const char* word : {"button", "Button", "BUTTON"})
    EXPECT_EQ(CGUIControlFactory::ControlTypeFromName(word), GuiControlButton) << word;
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("image"), GuiControlImage);
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("LargeImage"), GuiControlImage);
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("label"), GuiControlLabel);
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("group"), GuiControlGroup);
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("panel"), GuiContainerPanel);
  EXPECT_EQ(CGUIControlFactory::ControlTypeFromName("buttons"), GuiControlUnknown);
  // The way back from type to word is not the exact reverse. Bordered images and list labels share
  // the word of the plain kind, and GuiControlLargeImage has no word at all.
  EXPECT_EQ(CGUIControlFactory::ControlTypeName(GuiControlBorderedImage), "image");
  EXPECT_EQ(CGUIControlFactory::ControlTypeName(GuiControlListLabel), "label");
  EXPECT_EQ(CGUIControlFactory::ControlTypeName(GuiControlListGroup), "group");
  EXPECT_EQ(CGUIControlFactory::ControlTypeName(GuiControlLargeImage), "");

  // Only the exact word asks for a large texture.
  Read("<texture>a.png</texture>", false, "largeimage");
  // Both spellings give an image control, but the large texture depends on the lower-case word, so
  // the two checks have to stay apart.
  EXPECT_TRUE(m_values->texture.useLarge);
  EXPECT_EQ(m_values->controlType, GuiControlImage);
  Read("<texture>a.png</texture>", false, "LargeImage");
  EXPECT_FALSE(m_values->texture.useLarge);

  // The word alone does not settle the class. A border size or border texture makes an image a
  // bordered one, where "-" counts as no texture, and a label inside a container becomes a list
  // label.
  const struct
  {
    const char* elements;
    const char* type;
    bool inside;
    int classType;
  } classes[] = {
      {"", "image", false, GuiControlImage},
      {"<bordersize>4</bordersize>", "image", false, GuiControlBorderedImage},
      {"<bordertexture>b.png</bordertexture>", "image", false, GuiControlBorderedImage},
      {"<bordertexture>-</bordertexture>", "image", false, GuiControlImage},
      {"", "label", false, GuiControlLabel},
      {"", "label", true, GuiControlListLabel},
  };
  for (const auto& c : classes)
  {
    Read(c.elements, c.inside, c.type);
    EXPECT_EQ(m_values->controlType, c.classType) << c.type << " " << c.elements;
  }

  // Refused: an unknown word, and a type no creator makes yet. One warning
  // each, naming the word and the window.
  testsupport::CLogCapture log;
  // Three ways to be refused: a word with no type, a known type without a creator, here given by a
  // child element instead of the attribute, and a group inside a container.
  EXPECT_EQ(Create(R"(<control type="knob"><left>1</left></control>)"), nullptr);
  EXPECT_EQ(Create(R"(<control><type>slider</type></control>)"), nullptr);
  EXPECT_EQ(Create(R"(<control type="group"/>)", true), nullptr) << "no list group yet";
  const std::string text = log.Text();
  EXPECT_EQ(testsupport::CountOf(text, "WARNING"), 3u) << text;
  EXPECT_EQ(testsupport::CountOf(text, "\"knob\" in window 7"), 1u) << text;
  EXPECT_EQ(testsupport::CountOf(text, "\"slider\" in window 7"), 1u) << text;
  EXPECT_EQ(testsupport::CountOf(text, "\"group\" in window 7"), 1u) << text;
}

TEST_F(GUIControlFactoryTest, PlacementOnBothAxes)
{
  // With a parent 100 wide, centerleft 40 and width 20 start at 40 - 10 = 30. Centerright 40 puts
  // the centre at 60, so the start is 50. Centerleft 30 with right 10 reaches from the centre to
  // 90, half a width of 60, which gives -30 and 120. A centre on or outside the parent's edge
  // gives the full width.
  const struct
  {
    const char* elements;
    const char* type;
    bool inside;
    float parentWidth;
    float x, width;
  } cases[] = {
      {"<left>10</left><right>10</right>", "image", false, 100, 10, 80},
      {"<left>10</left><width>30</width>", "image", false, 100, 10, 30},
      {"<right>10</right><width>30</width>", "image", false, 100, 60, 30},
      {"<centerleft>50</centerleft>", "image", false, 100, 0, 100},
      {"<centerleft>40</centerleft><width>20</width>", "image", false, 100, 30, 20},
      {"<centerright>40</centerright><width>20</width>", "image", false, 100, 50, 20},
      {"<centerleft>30</centerleft><right>10</right>", "image", false, 100, -30, 120},
      {"<centerleft>30</centerleft><left>20</left>", "image", false, 100, 20, 20},
      {"<centerleft>0</centerleft>", "image", false, 100, 0, 100},
      {"<centerleft>150</centerleft>", "image", false, 100, 0, 100},
      {"<left>50%</left>", "image", false, 300, 150, 150},
      {"<left>20r</left>", "image", false, 300, 280, 20},
      {"<left>10</left><width>25%</width>", "image", false, 200, 10, 50},
      {"<posx>20</posx>", "image", false, 100, 20, 80},
      {"<posx>20</posx><width>30</width>", "image", false, 100, 20, 30},
      {"<posx>60</posx><width>30</width><align>right</align>", "label", false, 100, 30, 30},
      {"<posx>60</posx><width>30</width><align>right</align>", "label", true, 100, 60, 30},
      {"<posx>60</posx><width>30</width><align>right</align>", "image", false, 100, 60, 30},
      {"<width>auto</width>", "image", false, 100, 0, 100},
      {"<left>nan</left><width>inf</width>", "image", false, 100, 0, 0},
      {"<left>-inf</left><right>1e400</right>", "image", false, 100, 0, 100},
  };
  // The last rows hold numbers that are not finite, and 1e400, which overflows to infinity. They
  // read as 0, so a width of "inf" gives 0, while a right of 1e400 leaves the full 100.
  for (const auto& c : cases)
  {
    // Right alignment moves "posx" to the right edge for a label outside a container: 60 - 30 =
    // 30. Inside a container, or for an image, 60 stays the left edge.
    Read(c.elements, c.inside, c.type, CRect(0, 0, c.parentWidth, 50));
    EXPECT_FLOAT_EQ(m_values->posX, c.x) << c.elements;
    EXPECT_FLOAT_EQ(m_values->width, c.width) << c.elements;
    // Without a hitrect element the hit rectangle is exactly the placement, on both axes.
    EXPECT_EQ(m_values->hitRect,
              CRect(m_values->posX, m_values->posY, m_values->posX + m_values->width,
                    m_values->posY + m_values->height))
        << c.elements;
  }

  // Vertically the same rules, with "posy" and the parent's height.
  Read("<top>10</top><bottom>20%</bottom>", false, "image", CRect(0, 0, 100, 200));
  // 20 % of the parent's 200 is 40, so the height is 200 - 10 - 40 = 150.
  EXPECT_FLOAT_EQ(m_values->posY, 10);
  EXPECT_FLOAT_EQ(m_values->height, 150);
  Read("<posy>20</posy>", false, "image", CRect(0, 0, 100, 200));
  EXPECT_FLOAT_EQ(m_values->posY, 20);
  EXPECT_FLOAT_EQ(m_values->height, 180);

  // "auto" sizes: the maximum as size and a minimum of at least 1.
  const struct
  {
    const char* element;
    bool read;
    float size, minimum;
  } sizes[] = {{"<width>auto</width>", true, 0, 1},
               {R"(<width max="50%" min="10">AUTO</width>)", true, 100, 10},
               {R"(<width min="0" max="30">auto</width>)", true, 30, 1},
               {"<width>40</width>", true, 40, 0},
               {"<width></width>", false, -1, -1},
               {"<height>40</height>", false, -1, -1}};
  for (const auto& s : sizes)
  {
    CVRINTinyXML document;
    document.Parse(std::string("<control>") + s.element + "</control>");
    // -1 marks an output that was not written. For elements that are read, the minimum starts at
    // 0, which is what a plain size such as 40 is expected to end with.
    float size = -1;
    float minimum = s.read ? 0.0f : -1.0f;
    EXPECT_EQ(CGUIControlFactory::ReadSize(document.RootElement(), "width", 200, size, minimum),
              s.read)
        << s.element;
    EXPECT_FLOAT_EQ(size, s.size) << s.element;
    EXPECT_FLOAT_EQ(minimum, s.minimum) << s.element;
  }
  // The same rule seen through a whole control: the maximum becomes the width, and the minimum is
  // kept beside it in minWidth.
  Read(R"(<width max="60">auto</width>)");
  EXPECT_FLOAT_EQ(m_values->width, 60);
  EXPECT_FLOAT_EQ(m_values->minWidth, 1);
}

TEST_F(GUIControlFactoryTest, ConditionsAnimationsAndLabels)
{
  // A single condition is taken as it stands. Several are each put in brackets and joined with " +
  // ", empty elements are skipped, and the last allowhiddenfocus wins.
  const struct
  {
    const char* elements;
    const char* condition;
    const char* allowHiddenFocus;
  } visibles[] = {
      {"<visible>a</visible>", "a", ""},
      {"<visible>a</visible><visible>b</visible>", "[a] + [b]", ""},
      {"<visible>a</visible><visible/><visible>b</visible><visible>c</visible>", "[a] + [b] + [c]",
       ""},
      {R"(<visible allowhiddenfocus="x">a</visible><visible allowhiddenfocus="y">b</visible>)",
       "[a] + [b]", "y"},
  };
  for (const auto& v : visibles)
  {
    Read(v.elements);
    EXPECT_EQ(m_values->visibleCondition, v.condition) << v.elements;
    EXPECT_EQ(m_values->allowHiddenFocus, v.allowHiddenFocus) << v.elements;
  }

  // "VisibleChange" gives the way in and the way back.
  Read(R"(<animation effect="fade" start="0" end="100" time="100">VisibleChange</animation>)");
  ASSERT_EQ(m_values->animations.size(), 2u);
  // Plays a copy of the animation, passed by value, so the one in m_values is not changed.
  // Animate(0) comes first so that the given time counts from 0; the alpha is then read from the
  // matrix the animation rendered into.
  const auto alphaAt = [](CAnimation animation, unsigned int time) {
    animation.QueueAnimation(AnimProcessNormal);
    animation.Animate(0, true);
    animation.Animate(time, true);
    TransformMatrix matrix;
    animation.RenderAnimation(matrix, CPoint());
    return matrix.alpha;
  };
  EXPECT_EQ(m_values->animations[0].GetType(), AnimTypeVisible);
  EXPECT_EQ(m_values->animations[1].GetType(), AnimTypeHidden);
  // The fade lasts 100 ms, so 1 ms in, the alpha is near 0.01 and at 99 ms near 0.99. The hidden
  // animation runs the other way round. The tolerance of 0.02 covers that last step.
  EXPECT_NEAR(alphaAt(m_values->animations[0], 1), 0.0f, 0.02f);
  EXPECT_NEAR(alphaAt(m_values->animations[0], 99), 1.0f, 0.02f);
  EXPECT_NEAR(alphaAt(m_values->animations[1], 1), 1.0f, 0.02f);
  EXPECT_NEAR(alphaAt(m_values->animations[1], 99), 0.0f, 0.02f);
  Read(R"(<animation effect="fade" time="100">WindowOpen</animation><animation/>)");
  // The empty animation element adds nothing to the list.
  EXPECT_EQ(m_values->animations.size(), 1u);

  // Labels: "-" is no label, a number is a localized string.
  Read("<label>-</label><label>123</label><label>plain</label>");
  // The info labels come from all label elements, minus the "-" one, so two of three remain. The
  // plain label field looks at the first element alone and is therefore empty.
  ASSERT_EQ(m_values->infoLabels.size(), 2u);
  EXPECT_EQ(m_values->infoLabels[0].GetLabel(0), "One two three");
  EXPECT_EQ(m_values->infoLabels[1].GetLabel(0), "plain");
  EXPECT_EQ(m_values->label, "") << "the first \"label\" element is \"-\"";
  Read("<label>123</label><label2>-</label2><altlabel>x</altlabel>");
  EXPECT_EQ(m_values->label, "One two three");
  EXPECT_EQ(m_values->label2, "");
  EXPECT_EQ(m_values->altLabel, "x");
  // "number" stands alone; "info" replaces the labels, the first as fallback.
  Read("<number>042</number><label>x</label><info>A</info>");
  ASSERT_EQ(m_values->infoLabels.size(), 1u);
  // The number is read as an integer and printed again, which drops the leading zero of "042".
  EXPECT_EQ(m_values->infoLabels[0].GetLabel(0), "42");
  // The info is known but has an empty value, which is the case where the fallback text must show.
  m_info.AddInfo("Player.Title", "");
  Read("<label>123</label><info>Player.Title</info><info>Other</info>");
  // One entry for each info element; the label itself does not become a third.
  ASSERT_EQ(m_values->infoLabels.size(), 2u);
  EXPECT_EQ(m_values->infoLabels[0].GetLabel(7), "One two three") << "empty info: the fallback";
}

TEST_F(GUIControlFactoryTest, NumbersAreBoundedAndTimesNeverNegative)
{
  // Depth is limited to -1 to 1 and preloaded items to 0 to 2. Negative times become 0, and a
  // missing scroll time is 200. An infinite depth gives 0 and not the limit 1, because numbers
  // that are not finite count as 0.
  const struct
  {
    const char* elements;
    float depth;
    int preload;
    unsigned int fadeTime;
    int scrollTime;
  } cases[] = {
      {"<depth>3</depth><preloaditems>5</preloaditems>", 1, 2, 0, 200},
      {"<depth>-7</depth><preloaditems>-1</preloaditems>", -1, 0, 0, 200},
      {"<depth>0.25</depth><preloaditems>1</preloaditems><fadetime>300</fadetime>", 0.25f, 1, 300,
       200},
      {"<depth>nan</depth><fadetime>-5</fadetime><scrolltime>-1</scrolltime>", 0, 0, 0, 0},
      {"<depth>inf</depth><scrolltime>400</scrolltime>", 0, 0, 0, 400},
  };
  for (const auto& c : cases)
  {
    Read(c.elements);
    EXPECT_FLOAT_EQ(m_values->stereo, c.depth) << c.elements;
    EXPECT_EQ(m_values->preloadItems, c.preload) << c.elements;
    EXPECT_EQ(m_values->fadeTime, c.fadeTime) << c.elements;
    EXPECT_EQ(m_values->scrollTime, c.scrollTime) << c.elements;
  }
  Read("<timeperimage>-2500</timeperimage><pauseatend>-1</pauseatend>");
  // These fields are unsigned. A raw -2500 would wrap to 4294964796, so the sign has to be dealt
  // with before the conversion.
  EXPECT_EQ(m_values->timePerImage, 0u);
  EXPECT_EQ(m_values->timeToPauseAtEnd, 0u);

  // A negative scroll time gives the shortest scroll, not a 49-day one.
  Read("<scrolltime>-100</scrolltime>");
  // Works on a copy of the scroller. It starts at 1000, and after just two updates 1 ms apart it
  // must have arrived at 50.
  CSmoothScroller scroller = m_values->scroller;
  scroller.Update(1000);
  scroller.ScrollTo(50);
  scroller.Update(1001);
  scroller.Update(1002);
  EXPECT_FLOAT_EQ(scroller.GetValue(), 50);

  // The hit rectangle starts as the placement, and each valid attribute replaces its part: x 0 and
  // w 5 on a control at 10, 20 give 0 to 5 across, while 20 to 60 stays down the side. An infinite
  // h leaves the height of 40.
  const struct
  {
    const char* elements;
    CRect hit;
    bool hasCamera;
    CPoint camera;
  } places[] = {
      {"<left>10</left><top>20</top><width>30</width><height>40</height>",
       {10, 20, 40, 60},
       false,
       {}},
      {R"(<left>10</left><top>20</top><width>30</width><height>40</height><hitrect x="0" w="5"/>)",
       {0, 20, 5, 60},
       false,
       {}},
      {R"(<width>30</width><height>40</height><hitrect x="nan" y="abc" h="inf"/><camera x="1" y="2"/>)",
       {0, 0, 30, 40},
       true,
       {1, 2}},
      {R"(<camera x="inf" y="-nan"/>)", {0, 0, 100, 200}, true, {0, 0}},
  };
  for (const auto& p : places)
  {
    Read(p.elements);
    EXPECT_EQ(m_values->hitRect, p.hit) << p.elements;
    // A camera element counts as present even when its numbers are unusable; its position is then
    // 0, 0.
    EXPECT_EQ(m_values->hasCamera, p.hasCamera) << p.elements;
    EXPECT_EQ(m_values->camera, p.camera) << p.elements;
  }
}

TEST_F(GUIControlFactoryTest, ElementReadings)
{
  // The reference points into m_values, so every check through v has to come before the next Read.
  // Elements that compete for one field stand together here to show which of them wins.
  const auto& v = Read(R"(
      <usealttexture>alt</usealttexture><selected>sel</selected>
      <textureradiofocus>f.png</textureradiofocus><textureradioon>on.png</textureradioon>
      <textureradioofffocus>of.png</textureradioofffocus>
      <textureradiooffnofocus>onf.png</textureradiooffnofocus>
      <texturesliderbackground>s.png</texturesliderbackground><texturebg>bg.png</texturebg>
      <subtype>PAGE</subtype><range>5,50,5</range><orientation>Horizontal</orientation>
      <scroll>maybe</scroll><reverse>off</reverse><pulseonselect>whatever</pulseonselect>
      <defaultcontrol always="TRUEly">12</defaultcontrol><align>center</align>
      <aligny>center</aligny><textwidth>30</textwidth><angle>15</angle>
      <onfocus>a</onfocus><onclick condition="c">b</onclick><onclick/><onup>40</onup>
      <aspectratio align="right" aligny="bottom" scalediffuse="no">Keep</aspectratio>
      <bordersize>1,2,3,4</bordersize><viewtype label="541">bigwrap</viewtype>
      <texture>pic.png</texture>)");
  EXPECT_EQ(v.toggleSelect, "sel") << "\"selected\" wins";
  // "textureradioon" sets both the focused and the unfocused picture and beats
  // "textureradiofocus". The two off pictures have elements of their own.
  EXPECT_EQ(v.textureRadioOnFocus.filename, "on.png");
  EXPECT_EQ(v.textureRadioOnNoFocus.filename, "on.png");
  EXPECT_EQ(v.textureRadioOffFocus.filename, "of.png");
  EXPECT_EQ(v.textureRadioOffNoFocus.filename, "onf.png");
  EXPECT_EQ(v.textureBackground.filename, "bg.png");
  EXPECT_EQ(v.spinType, 4);
  EXPECT_EQ(v.spinMin, 5);
  EXPECT_EQ(v.spinMax, 50);
  EXPECT_EQ(v.orientation, 0);
  // Unknown words do not give the same result everywhere: "maybe" leaves scrolling off, while
  // "whatever" leaves the pulse on.
  EXPECT_EQ(v.scrollValue, 0) << "not a boolean word";
  EXPECT_FALSE(v.reverse);
  EXPECT_TRUE(v.pulseOnSelect);
  EXPECT_EQ(v.defaultControl, 12);
  // The attribute is accepted for "TRUEly", so neither the case nor the letters after "true"
  // matter.
  EXPECT_TRUE(v.defaultAlways);
  EXPECT_EQ(v.labelInfo.align, 2u | 4u | 8u);
  // The angle changes its sign between the skin file and the label.
  EXPECT_FLOAT_EQ(v.labelInfo.angle, -15);
  EXPECT_TRUE(v.focusActions.HasActions());
  // Two onclick elements but one entry, as the empty one is dropped. The condition is kept beside
  // the action.
  EXPECT_EQ(v.clickActions.GetEntries().size(), 1u);
  EXPECT_EQ(v.clickActions.GetEntries()[0].condition, "c");
  // The key 3 belongs to "onup". Key 4 exists without actions although no element named it, so
  // at() does not throw.
  EXPECT_EQ(v.navigation.at(3).GetNavigation(), 40);
  EXPECT_FALSE(v.navigation.at(4).HasActions());
  EXPECT_EQ(v.aspect.ratio, CTextureAspect::AspectKeep);
  EXPECT_EQ(v.aspect.align, uint32_t(CTextureAspect::AlignRight | CTextureAspect::AlignBottom));
  EXPECT_FALSE(v.aspect.scaleDiffuse);
  EXPECT_EQ(v.borderSize, CRect(1, 2, 3, 4));
  EXPECT_EQ(v.viewType, 8);
  // The label attribute is a string number: 541 is looked up in the strings loaded by SetUp.
  EXPECT_EQ(v.viewLabel, "Wrap view");
  EXPECT_EQ(v.texture.filename, "") << "the image travels in the label";
  EXPECT_EQ(v.textureInfo.GetLabel(0), "pic.png");
  // The border size in the elements is what turns this image into a bordered one.
  EXPECT_EQ(m_values->controlType, GuiControlBorderedImage);

  // In a label inside a container, an explicit "No" gives 1 and a true word gives 2, so "No" can
  // be told from the 0 seen above.
  Read("<scroll>No</scroll>", true, "label");
  EXPECT_EQ(m_values->scrollValue, 1);
  Read("<scroll>enabled</scroll>", true, "label");
  EXPECT_EQ(m_values->scrollValue, 2);
  // A panel without a viewtype element still gets a view type, 2.
  Read("", false, "panel");
  EXPECT_EQ(m_values->viewType, 2);

  // An "rss" control keeps a feed set the feed manager knows.
  const std::string profile = CSpecialPaths::GetPath("profile");
  CSpecialPaths::SetProfilePath(m_temp.Folder());
  std::ofstream(m_temp.Folder() + "RssFeeds.xml")
      << "<rssfeeds><set id=\"3\"><feed>http://127.0.0.1/a.xml</feed></set></rssfeeds>";
  ASSERT_TRUE(CRssManager::GetInstance().Load());
  // The set has to exist and the control has to be an "rss" one: set 4 is not in the file, and a
  // button with set 3 does not look it up.
  Read("<urlset>3</urlset>", false, "rss");
  EXPECT_TRUE(m_values->rssFeedSetKnown);
  Read("<urlset>4</urlset>", false, "rss");
  EXPECT_FALSE(m_values->rssFeedSetKnown);
  Read("<urlset>3</urlset>", false, "button");
  EXPECT_FALSE(m_values->rssFeedSetKnown);
  // The feed sets and the profile path belong to the whole process, so both are put back for the
  // tests that follow.
  CRssManager::GetInstance().OnSettingsUnloaded();
  CSpecialPaths::SetProfilePath(profile);
}

TEST_F(GUIControlFactoryTest, SkinsBeforeTheCurrentGuiApiKeepTheAspectInLists)
{
  testsupport::CScopedServices<GUIControlFactoryServices> services;
  services.Update([](GUIControlFactoryServices& table) {
    // Answers true for "5.1.0" and nothing else, so the test also fixes which version the factory
    // asks about.
    table.isSkinGuiApiBelow = [](const std::string& version) { return version == "5.1.0"; };
  });
  m_info.AddInfo("ListItem.Icon");
  // The old rule needs a texture that depends on an info and a control inside a container. A fixed
  // texture, or the same info outside a container, is stretched, and an aspectratio element is
  // read as written.
  const struct
  {
    const char* elements;
    bool inside;
    int ratio;
  } cases[] = {
      {"<texture>$INFO[ListItem.Icon]</texture>", true, CTextureAspect::AspectKeep},
      {"<texture>fixed.png</texture>", true, CTextureAspect::AspectStretch},
      {"<texture>fixed.png</texture><aspectratio>scale</aspectratio>", true,
       CTextureAspect::AspectScale},
      {"<texture>$INFO[ListItem.Icon]</texture>", false, CTextureAspect::AspectStretch},
  };
  for (const auto& c : cases)
  {
    Read(c.elements, c.inside);
    EXPECT_EQ(m_values->aspect.ratio, c.ratio) << c.elements << (c.inside ? " inside" : "");
  }
  // The rule does not depend on the control being an image; a label inside a container follows it
  // too.
  Read("<texture>$INFO[ListItem.Icon]</texture>", true, "label");
  EXPECT_EQ(m_values->aspect.ratio, CTextureAspect::AspectKeep);
}

TEST_F(GUIControlFactoryTest, EveryControlGetsTheSharedSettingsInOrder)
{
  // The condition is false, so the control can be seen to hide because of its own "visible"
  // element.
  m_info.SetCondition("Control.IsVisible(5)", false);
  const auto control = Create(R"(
      <control type="button" id="9">
        <left>10</left><top>20</top><width>30</width><height>40</height>
        <hitrect x="0" y="0" w="5" h="5"/><hitrectcolor>80FF0000</hitrectcolor>
        <visible>Control.IsVisible(5)</visible><enable>false</enable>
        <animation effect="fade" time="10">Focus</animation>
        <colordiffuse>FF00FF00</colordiffuse>
        <onleft>3</onleft><oninfo>Info</oninfo><pulseonselect>no</pulseonselect>
        <camera x="5" y="6"/><depth>0.5</depth>
      </control>)");
  ASSERT_NE(control, nullptr);
  // The cast holds because the creator registered for buttons makes a CRecordingControl.
  const auto* recorded = static_cast<const CRecordingControl*>(control.get());
  // The order of the calls is part of the check: a factory that applies the same settings in
  // another order fails here.
  EXPECT_EQ(recorded->calls, (std::vector<std::string>{"hitrect", "pulse", "camera", "depth"}));
  EXPECT_EQ(control->GetID(), 9);
  EXPECT_EQ(control->GetParentID(), 7);
  EXPECT_EQ(control->GetHitRect(), CRect(0, 0, 5, 5));
  EXPECT_EQ(control->GetHitColor(), 0x80FF0000u);
  // The condition is evaluated by this call, so IsVisible has to be asked after it.
  control->UpdateVisibility(nullptr);
  EXPECT_FALSE(control->IsVisible());
  EXPECT_TRUE(control->IsDisabled());
  EXPECT_TRUE(control->IsControlDirty()) << "new animations mark it dirty";
  EXPECT_TRUE(control->HasAnimation(AnimTypeFocus));
  EXPECT_EQ(static_cast<uint32_t>(control->GetColorDiffuse()), 0xFF00FF00u);
  // Navigation is looked up by action number: 1 answers for "onleft" and 11 for "oninfo".
  EXPECT_EQ(control->GetNavigateAction(1).GetNavigation(), 3);
  EXPECT_TRUE(control->GetNavigateAction(11).HasActions());
  EXPECT_FALSE(control->GetPulseOnSelect());
  EXPECT_EQ(control->GetCamera(), CPoint(5, 6));
  EXPECT_FLOAT_EQ(control->GetStereoFactor(), 0.5f);

  // Without a camera element, no camera is set.
  const auto plain = Create(R"(<control type="button"/>)");
  // The hit rectangle, the pulse and the depth are set even when the element is empty, with their
  // defaults. The camera is the exception.
  EXPECT_EQ(static_cast<const CRecordingControl*>(plain.get())->calls,
            (std::vector<std::string>{"hitrect", "pulse", "depth"}));
  EXPECT_FALSE(plain->HasCamera());
}

TEST_F(GUIControlFactoryTest, GroupsOutsideContainersAreMadeHere)
{
  // The capital letter in "Group" is no obstacle, and no creator is registered for the type.
  // m_values stays empty, so the checks go through the getters of the group.
  const auto control = Create(R"(
      <control type="Group" id="4">
        <left>5</left><defaultcontrol always="true">12</defaultcontrol>
        <renderfocusedlast>true</renderfocusedlast>
      </control>)");
  ASSERT_NE(control, nullptr);
  // The cast below is valid for a group alone, so the test has to stop here when the control is
  // something else.
  ASSERT_TRUE(control->IsGroup());
  const auto* group = static_cast<const CGUIControlGroup*>(control.get());
  EXPECT_EQ(group->GetControlType(), GuiControlGroup);
  EXPECT_EQ(group->GetDefaultControl(), 12);
  EXPECT_TRUE(group->GetDefaultAlways());
  EXPECT_TRUE(group->GetRenderFocusedLast());
  EXPECT_EQ(group->GetXPosition(), 5.0f);
  // No width is given, so the group fills the rest of the parent: 100 - 5 = 95.
  EXPECT_EQ(group->GetWidth(), 95.0f);
}

} // namespace
