/*
 * Tests how control descriptors are created by type name and filled from the control element of a
 * setting. ReadControl does both steps and returns the descriptor with the outcome of the read,
 * and As gives the checks a typed view of it. One large table covers the attributes and children
 * of the control types, a second one the log lines of bad input, and a third one which formats a
 * type takes when SetFormat is called directly.
 */
#include "ManagerTestSupport.h"

#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingControlCreator.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

using manager_test::ScopedLog;
using manager_test::Xml;

namespace
{

// Reads the <control> element of a setting element the way the setting does.
std::unique_ptr<ISettingControl> ReadControl(const std::string& settingXml, bool& ok)
{
  Xml xml(settingXml);
  // The control is read in place inside its setting, because some values, such as the minimum
  // label of a spinner, come from the constraints element next to it.
  const TiXmlElement* control = xml.Root()->FirstChildElement("control");
  EXPECT_NE(control, nullptr) << settingXml;
  CSettingControlCreator creator;
  std::unique_ptr<ISettingControl> descriptor(creator.CreateControl(control->Attribute("type")));
  EXPECT_NE(descriptor, nullptr) << settingXml;
  // The null test comes first so that an unknown type ends as a failed read instead of a call
  // through a null pointer.
  ok = descriptor != nullptr && descriptor->Deserialize(control);
  // The document and the creator are gone once this returns, so the checks see only what the
  // descriptor kept for itself.
  return descriptor;
}

// Gives the control as the concrete type T. On a mismatch the expectation fails the test, but the
// caller still gets a usable reference, so its remaining checks run on default values. T has to be
// default constructible for this.
template<class T>
const T& As(const std::unique_ptr<ISettingControl>& control)
{
  const T* typed = dynamic_cast<const T*>(control.get());
  EXPECT_NE(typed, nullptr);
  // Static, so that the returned reference stays valid after the call.
  static const T fallback;
  return typed != nullptr ? *typed : fallback;
}

} // namespace

TEST(SettingControls, TheCreatorKnowsTheEightTypesByNameIgnoringCase)
{
  const CSettingControlCreator creator;
  for (const char* type :
       {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
  {
    std::string upper = type;
    // Raises the first letter by ASCII arithmetic, so "toggle" is asked for as "Toggle"; the type
    // the control reports must still be the lower-case name.
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    std::unique_ptr<ISettingControl> control(creator.CreateControl(upper));
    ASSERT_NE(control, nullptr) << upper;
    EXPECT_EQ(control->GetType(), type);
  }
  // "sliders" shows that the whole name has to match, not just its beginning.
  for (const char* unknown : {"checkmark", "", "sliders"})
    EXPECT_EQ(creator.CreateControl(unknown), nullptr) << unknown;
}

TEST(SettingControls, ReadEachTypeFromItsElement)
{
  // One row is a setting snippet, whether reading its control succeeds, and the checks to make on
  // the result. Rows that expect a failure carry no checks.
  struct Case
  {
    const char* xml;
    bool ok;
    std::function<void(const std::unique_ptr<ISettingControl>&)> check;
  };
  // A spinner without a format fails while a toggle without one succeeds, because the toggle has
  // "boolean" by itself. The delayed attribute takes "TRUE" but not "1". The title accepts a
  // format of another name, yet reports an empty one.
  const Case cases[] = {
      // The base part: format and delayed.
      {R"(<setting><control type="spinner"/></setting>)", false, nullptr},
      {R"(<setting><control type="toggle"/></setting>)", true,
       [](const auto& c) { EXPECT_EQ(c->GetFormat(), "boolean"); }},
      {R"(<setting><control type="toggle" format="Boolean" delayed="TRUE"/></setting>)", true,
       [](const auto& c) { EXPECT_TRUE(c->GetDelayed()); }},
      {R"(<setting><control type="toggle" format="integer"/></setting>)", false, nullptr},
      {R"(<setting><control type="toggle" delayed="1"/></setting>)", false, nullptr},
      {R"(<setting><control type="title" format="anything"/></setting>)", true,
       [](const auto& c) { EXPECT_EQ(c->GetFormat(), ""); }},
      // Formatted range: only a "string" format reads labels and the format child.
      {R"(<setting><control type="list" format="Integer"><formatlabel>5</formatlabel>
           <heading>7</heading><multiselect>yes</multiselect></control></setting>)",
       true,
       [](const auto& c) {
         const auto& list = As<CSettingControlList>(c);
         EXPECT_EQ(list.GetFormat(), "integer");
         // The label 5 in the snippet is passed over because the format is integer, and -1 is the
         // value for no label.
         EXPECT_EQ(list.GetFormatLabel(), -1);
         // The heading and the multiselect flag are read although the format is not string. Flags
         // in child elements accept "yes", which the delayed attribute refuses.
         EXPECT_EQ(list.GetHeading(), 7);
         EXPECT_TRUE(list.CanMultiSelect());
         EXPECT_FALSE(list.HideValue());
         EXPECT_EQ(list.GetFormatter(), nullptr);
       }},
      {R"(<setting><control type="spinner" format="integer"><formatlabel>5</formatlabel>
           </control></setting>)",
       true, [](const auto& c) { EXPECT_EQ(As<CSettingControlSpinner>(c).GetFormatLabel(), -1); }},
      {R"(<setting><control type="spinner" format="string"><formatlabel>5</formatlabel>
           <format>%d x</format></control></setting>)",
       true,
       [](const auto& c) {
         const auto& spinner = As<CSettingControlSpinner>(c);
         EXPECT_EQ(spinner.GetFormatLabel(), 5);
         // No constraints element stands beside this control, so there is no minimum label and the
         // format child is used.
         EXPECT_EQ(spinner.GetMinimumLabel(), -1);
         EXPECT_EQ(spinner.GetFormatString(), "%d x");
       }},
      {R"(<setting><constraints><minimum label="231">0</minimum></constraints>
           <control type="spinner" format="string"><format>%d x</format></control></setting>)",
       true,
       [](const auto& c) {
         const auto& spinner = As<CSettingControlSpinner>(c);
         // The label comes from the minimum element of the constraints. With it set, the format
         // child "%d x" is not read and the format string stays at "%i". A formatlabel of 5, as in
         // the row before, does not have that effect on a spinner.
         EXPECT_EQ(spinner.GetMinimumLabel(), 231);
         EXPECT_EQ(spinner.GetFormatString(), "%i");
       }},
      {R"(<setting><control type="spinner" format="percentage"/></setting>)", false, nullptr},
      // Edit: delayed unless the element says otherwise.
      {R"(<setting><control type="edit" format="md5"><hidden>true</hidden>
           <verifynew>on</verifynew><heading>12</heading></control></setting>)",
       true,
       [](const auto& c) {
         const auto& edit = As<CSettingControlEdit>(c);
         // The snippet has no delayed attribute, so this is the default of the edit control; the
         // next row turns it off explicitly.
         EXPECT_TRUE(edit.GetDelayed());
         EXPECT_TRUE(edit.IsHidden());
         EXPECT_TRUE(edit.VerifyNewValue());
         EXPECT_EQ(edit.GetHeading(), 12);
       }},
      {R"(<setting><control type="edit" format="ip" delayed="false"/></setting>)", true,
       [](const auto& c) { EXPECT_FALSE(c->GetDelayed()); }},
      // Button: the add-on choices, and "more" only while installable ones are hidden.
      {R"(<setting><control type="button" format="addon"><show more="false" details="false">installable</show>
           </control></setting>)",
       true,
       [](const auto& c) {
         const auto& button = As<CSettingControlButton>(c);
         EXPECT_FALSE(button.ShowInstalledAddons());
         EXPECT_TRUE(button.ShowInstallableAddons());
         EXPECT_FALSE(button.ShowAddonDetails());
         // The snippet says more="false", but installable add-ons are shown, so the attribute is
         // not applied and the default of true remains.
         EXPECT_TRUE(button.ShowMoreAddons());
       }},
      {R"(<setting><control type="button" format="addon"><show more="false">installed</show>
           <hidevalue>true</hidevalue></control></setting>)",
       true,
       [](const auto& c) {
         const auto& button = As<CSettingControlButton>(c);
         EXPECT_TRUE(button.ShowInstalledAddons());
         EXPECT_FALSE(button.ShowInstallableAddons());
         // Here installable add-ons are hidden, so more="false" takes effect.
         EXPECT_FALSE(button.ShowMoreAddons());
         EXPECT_TRUE(button.HideValue());
       }},
      {R"(<setting><control type="button" format="path"><show>all</show></control></setting>)",
       true,
       [](const auto& c) { EXPECT_FALSE(As<CSettingControlButton>(c).ShowInstallableAddons()); }},
      // Slider: the format presets the format string; a label hides the child.
      {R"(<setting><control type="slider" format="percentage"><format>%d dB</format>
           <popup>true</popup></control></setting>)",
       true,
       [](const auto& c) {
         const auto& slider = As<CSettingControlSlider>(c);
         // The percentage format first sets "%i %%", and the format child then replaces it.
         EXPECT_EQ(slider.GetFormatString(), "%d dB");
         EXPECT_TRUE(slider.UsePopup());
       }},
      {R"(<setting><control type="slider" format="Percentage"><formatlabel>100</formatlabel>
           <format>%d dB</format></control></setting>)",
       true,
       [](const auto& c) {
         const auto& slider = As<CSettingControlSlider>(c);
         EXPECT_EQ(slider.GetFormat(), "percentage");
         EXPECT_EQ(slider.GetFormatLabel(), 100);
         // The label 100 keeps the format child from being read, so the string preset by
         // percentage stays. The format is also stored in lower case, although the snippet writes
         // "Percentage".
         EXPECT_EQ(slider.GetFormatString(), "%i %%");
       }},
      {R"(<setting><control type="slider" format="number"/></setting>)", true,
       [](const auto& c) { EXPECT_EQ(As<CSettingControlSlider>(c).GetFormatString(), "%.1f"); }},
      // Range: "value" is a label with automatic base, or else a format.
      {R"(<setting><control type="range" format="integer"/></setting>)", true,
       [](const auto& c) {
         const auto& range = As<CSettingControlRange>(c);
         // Without a formatlabel element the range keeps its own default label and a value format
         // of "%d".
         EXPECT_EQ(range.GetFormatLabel(), 21469);
         EXPECT_EQ(range.GetValueFormat(), "%d");
       }},
      {R"(<setting><control type="range" format="integer">
           <formatlabel value="010">21470</formatlabel></control></setting>)",
       true,
       [](const auto& c) {
         const auto& range = As<CSettingControlRange>(c);
         EXPECT_EQ(range.GetFormatLabel(), 21470);
         // The leading zero makes "010" octal, which gives 8 and not 10. The 0x10 row further down
         // is kept as a format text and not turned into a number.
         EXPECT_EQ(range.GetValueFormatLabel(), 8);
       }},
      {R"(<setting><control type="range" format="date">
           <formatlabel value="%s min">21470</formatlabel></control></setting>)",
       true,
       [](const auto& c) {
         const auto& range = As<CSettingControlRange>(c);
         EXPECT_EQ(range.GetValueFormat(), "%s min");
         // "%s min" is not a number, so it becomes the value format and the value label stays
         // unset at -1.
         EXPECT_EQ(range.GetValueFormatLabel(), -1);
       }},
      {R"(<setting><control type="range" format="time">
           <formatlabel value="0x10">21470</formatlabel></control></setting>)",
       true,
       [](const auto& c) { EXPECT_EQ(As<CSettingControlRange>(c).GetValueFormat(), "0x10"); }},
      {R"(<setting><control type="range" format="number"><formatlabel>-3</formatlabel>
           </control></setting>)",
       false, nullptr},
      // Title: the separator.
      {R"(<setting><control type="title"><separatorposition>Bottom</separatorposition>
           <hideseparator>true</hideseparator></control></setting>)",
       true,
       [](const auto& c) {
         const auto& title = As<CSettingControlTitle>(c);
         // The position is written "Bottom" in the snippet, so its case does not matter.
         EXPECT_TRUE(title.IsSeparatorBelowLabel());
         EXPECT_TRUE(title.IsSeparatorHidden());
       }},
      {R"(<setting><control type="title"><separatorposition>top</separatorposition>
           </control></setting>)",
       true,
       [](const auto& c) { EXPECT_FALSE(As<CSettingControlTitle>(c).IsSeparatorBelowLabel()); }},
  };

  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.xml);
    bool ok = false;
    const auto control = ReadControl(test.xml, ok);
    EXPECT_EQ(ok, test.ok);
    // An empty std::function tests as false. The checks are also skipped after a failed read, so a
    // wrong outcome is reported once and not followed by errors from a half-filled control.
    if (ok && test.check)
      test.check(control);
  }
}

TEST(SettingControls, ReadingFailuresAndWarningsAreLogged)
{
  struct Case
  {
    const char* xml;
    const char* line;
  };
  // Each line names the class that writes it. The format and delayed messages come from the base
  // class, whatever the type of the control, while bad show and separatorposition children are
  // reported by the button and the title.
  const Case cases[] = {
      {R"(<setting><control type="edit"/></setting>)",
       "ISettingControl: error reading \"format\" attribute of <control>"},
      {R"(<setting><control type="toggle" delayed="yes"/></setting>)",
       "ISettingControl: error reading \"delayed\" attribute of <control>"},
      {R"(<setting><control type="button" format="addon"><show>some</show></control></setting>)",
       "CSettingControlButton: invalid <show>"},
      {R"(<setting><control type="button" format="addon"><show details="1">all</show>
           </control></setting>)",
       "CSettingControlButton: error reading \"details\" attribute of <show>"},
      {R"(<setting><control type="button" format="addon"><show more="x">installed</show>
           </control></setting>)",
       "CSettingControlButton: error reading \"more\" attribute of <show>"},
      {R"(<setting><control type="title"><separatorposition>middle</separatorposition>
           </control></setting>)",
       "CSettingControlTitle: error reading \"value\" attribute of <separatorposition>"},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(test.xml);
    // The log is set up before the read, with debug lines on, and anew for each row, so a line
    // left by an earlier row cannot satisfy this one.
    ScopedLog log;
    bool ok = false;
    // The outcome of the read is not checked here; this test is about the log line alone.
    ReadControl(test.xml, ok);
    EXPECT_TRUE(log.Has(test.line)) << log.Text();
  }
}

TEST(SettingControls, FormatsAreStoredLowerCasedAndCheckedPerType)
{
  struct Case
  {
    const char* type;
    const char* format;
    bool accepted;
  };
  // The same word can be good for one type and bad for another: "number" suits a spinner but not a
  // list, and "string" suits a spinner or a list but not a slider or a range. Mixed case in the
  // accepted rows shows that the comparison ignores it.
  const Case cases[] = {
      {"spinner", "NUMBER", true}, {"spinner", "ip", false},      {"edit", "IP", true},
      {"edit", "path", false},     {"button", "InfoLabel", true}, {"button", "string", false},
      {"list", "string", true},    {"list", "number", false},     {"slider", "integer", true},
      {"slider", "string", false}, {"range", "Date", true},       {"range", "string", false},
      {"toggle", "boolean", true}, {"toggle", "string", false},   {"title", "whatever", true},
  };
  const CSettingControlCreator creator;
  for (const Case& test : cases)
  {
    SCOPED_TRACE(std::string(test.type) + " " + test.format);
    std::unique_ptr<ISettingControl> control(creator.CreateControl(test.type));
    ASSERT_NE(control, nullptr);
    // SetFormat is called on a new control without any XML, so the answer depends on the type and
    // the word alone.
    EXPECT_EQ(control->SetFormat(test.format), test.accepted);
    // A refused format leaves nothing to compare. Toggle and title are left out because their
    // format does not follow the word given: a title that accepts "whatever" does not store it.
    if (!test.accepted || std::string(test.type) == "toggle" || std::string(test.type) == "title")
      continue;
    std::string lowered = test.format;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    // "InfoLabel" becomes "infolabel", which is what the control has to report.
    for (char& c : lowered)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(control->GetFormat(), lowered);
  }
}
