/*
 * Turns one control element of a skin window into a live CGUIControl. CreateFromXml resolves the
 * type word, lets ReadValues copy the XML into a CControlValues, settles which class the word
 * means here, and hands the values to the creator registered for that class; then it applies the
 * properties that do not depend on the type. The simple readers leave their output alone when an
 * element is absent, so the defaults in CControlValues survive. Creators live in a mutex-guarded
 * registry that starts with the plain group alone, so another type must be registered before an
 * element of it can be built.
 */
#include "gui/engine/GUIControlFactory.h"

#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/AnimEffect.h"
#include "gui/GUIColorManager.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/engine/GUIControlGroup.h"
#include "jobs/services/RssManager.h"
#include "rendering/gui/GUIFontManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{

// One pairing of a skin word with a control type. Words and types may repeat: the second "image"
// row is never reached by word, but it lets ControlTypeName answer "image" for a bordered image.
struct TypeRow
{
  const char* word;
  int type;
};

// Searched in order: the first row of a word gives its type, the first row
// of a type its word.
constexpr TypeRow kTypes[] = {
    {"button", GuiControlButton},
    {"checkmark", GuiControlCheckMark},
    {"fadelabel", GuiControlFadeLabel},
    {"image", GuiControlImage},
    {"largeimage", GuiControlImage},
    {"image", GuiControlBorderedImage},
    {"label", GuiControlLabel},
    {"label", GuiControlListLabel},
    {"group", GuiControlGroup},
    {"group", GuiControlListGroup},
    {"progress", GuiControlProgress},
    {"radiobutton", GuiControlRadio},
    {"rss", GuiControlRss},
    {"selectbutton", GuiControlSelectButton},
    {"slider", GuiControlSlider},
    {"sliderex", GuiControlSettingsSlider},
    {"spincontrol", GuiControlSpin},
    {"spincontrolex", GuiControlSpinEx},
    {"textbox", GuiControlTextBox},
    {"togglebutton", GuiControlToggleButton},
    {"videowindow", GuiControlVideo},
    {"mover", GuiControlMover},
    {"resize", GuiControlResize},
    {"edit", GuiControlEdit},
    {"visualisation", GuiControlVisualisation},
    {"renderaddon", GuiControlRendering},
    {"multiimage", GuiControlMultiImage},
    {"grouplist", GuiControlGroupList},
    {"scrollbar", GuiControlScrollBar},
    {"multiselect", GuiControlMultiSelect},
    {"list", GuiContainerList},
    {"wraplist", GuiContainerWrapList},
    {"fixedlist", GuiContainerFixedList},
    {"epggrid", GuiContainerEpgGrid},
    {"panel", GuiContainerPanel},
};

// The built-in creator. It passes on only what is special to a group; hit rectangle, conditions,
// animations and navigation are set by CreateFromXml once the creator returns.
CGUIControl* CreateGroup(const CGUIControlFactory::CControlValues& values)
{
  auto* group = new CGUIControlGroup(values.parentID, values.id, values.posX, values.posY,
                                     values.width, values.height);
  group->SetDefaultControl(values.defaultControl, values.defaultAlways);
  group->SetRenderFocusedLast(values.renderFocusedLast);
  return group;
}

// The creators by control type. Read or change the map only while holding its lock.
struct Registry
{
  std::mutex lock;
  // The group is present from the start; a type without an entry makes CreateFromXml log a warning
  // and return null.
  std::map<int, CGUIControlFactory::Creator> creators{{GuiControlGroup, &CreateGroup}};
};

// A function-local static is built on first use, under the language's own guard, so a creator may
// be registered even while other static objects are still being initialised.
Registry& Creators()
{
  static Registry registry;
  return registry;
}

// Returns a copy, empty when the type has no creator. The copy lets the caller run the creator
// after the lock is released; with this non-recursive mutex still held, a creator that came back
// to the factory would deadlock.
CGUIControlFactory::Creator FindCreator(int type)
{
  Registry& registry = Creators();
  std::lock_guard lock(registry.lock);
  const auto found = registry.creators.find(type);
  return found == registry.creators.end() ? CGUIControlFactory::Creator() : found->second;
}

// Accepts a null node, and the Text functions accept a null element, so lookups can be chained
// without a check at each step.
const TiXmlElement* Child(const TiXmlNode* control, const char* name)
{
  return control != nullptr ? control->FirstChildElement(name) : nullptr;
}

// The element's first child node, when there is one.
const char* Text(const TiXmlElement* element)
{
  // Null stands for an absent element and for an empty one alike. Callers that must tell the two
  // apart test the element first, as ReadString does.
  if (element == nullptr || element->FirstChild() == nullptr)
    return nullptr;
  return element->FirstChild()->Value();
}

const char* Text(const TiXmlNode* control, const char* name)
{
  return Text(Child(control, name));
}

// Skin numbers use the C rules, which also take "nan" and "inf": those
// would poison transforms and dirty regions, so they count as 0.
float Finite(double value)
{
  // The magnitude limit also keeps the cast within the range of float, since converting a larger
  // double is undefined.
  if (!std::isfinite(value) || std::fabs(value) > 1e30)
    return 0.0f;
  return static_cast<float>(value);
}

// Takes the leading number and ignores what follows, so "12.5px" gives 12.5; null or text without
// a number gives 0.
float ToFloat(const char* text)
{
  return text != nullptr ? Finite(std::strtod(text, nullptr)) : 0.0f;
}

// Decimal only, with trailing text ignored: "40,5" gives 40, which the range readers rely on.
int ToInt(const char* text)
{
  if (text == nullptr)
    return 0;
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  // strtol saturates at the limits of long, which can be wider than int. The clamp makes
  // 3000000000 become INT_MAX instead of wrapping to a negative number.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// An absent element leaves value as it was and returns false; an empty one sets it to "" and
// returns true. So a skin can blank a default by writing the empty element.
bool ReadString(const TiXmlNode* control, const char* name, std::string& value)
{
  const TiXmlElement* element = Child(control, name);
  if (element == nullptr)
    return false;
  const char* text = Text(element);
  value = text != nullptr ? text : "";
  return true;
}

// Follows the rule of ReadString: absent keeps the default, while an empty or non-numeric element
// sets 0.
bool ReadFloat(const TiXmlNode* control, const char* name, float& value)
{
  const TiXmlElement* element = Child(control, name);
  if (element == nullptr)
    return false;
  value = ToFloat(Text(element));
  return true;
}

// Absent keeps the default; an empty or non-numeric element sets 0.
bool ReadInt(const TiXmlNode* control, const char* name, int& value)
{
  const TiXmlElement* element = Child(control, name);
  if (element == nullptr)
    return false;
  value = ToInt(Text(element));
  return true;
}

// Milliseconds: a negative time would wrap to about 49 days, so it is 0.
bool ReadTime(const TiXmlNode* control, const char* name, unsigned int& value)
{
  // Read into a signed variable first, so that the sign is still there to test before the
  // conversion: "-1" becomes 0, not 4294967295.
  int signedValue = 0;
  if (!ReadInt(control, name, signedValue))
    return false;
  value = static_cast<unsigned int>(std::max(signedValue, 0));
  return true;
}

// Compares whole words without regard to case; "no" matches, "none" does not.
bool IsFalseWord(const std::string& text)
{
  for (const char* word : {"false", "no", "off", "disabled", "0"})
  {
    if (TextUtils::EqualsNoCase(text, word))
      return true;
  }
  return false;
}

// Not the opposite of IsFalseWord: a word may be in neither list, and the scroll setting then
// keeps its default.
bool IsTrueWord(const std::string& text)
{
  for (const char* word : {"true", "yes", "on", "enabled"})
  {
    if (TextUtils::EqualsNoCase(text, word))
      return true;
  }
  return false;
}

// Whatever is not a false word counts as true, so an empty element such as <loop/> switches the
// flag on. Only an absent element keeps the default.
bool ReadBool(const TiXmlNode* control, const char* name, bool& value)
{
  std::string text;
  if (!ReadString(control, name, text))
    return false;
  value = !IsFalseWord(text);
  return true;
}

// The colour is parsed only when the element exists, so the default colour stays otherwise. The
// context goes to the parser along with the text.
void ReadInfoColor(const TiXmlNode* control, const char* name, CInfoColor& color, int context)
{
  std::string text;
  if (ReadString(control, name, text))
    color.Parse(text, context);
}

std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// Skin text copied into the log is cut short.
std::string ForLog(const std::string& text)
{
  // A 70-character text is logged as its first 64 characters and three dots; one of exactly 64 is
  // logged whole.
  return text.size() > 64 ? text.substr(0, 64) + "..." : text;
}

} // namespace

CGUIControlFactory::CControlValues::CControlValues() = default;

// Replaces an earlier creator for the same type, the built-in group included. Controls that
// already exist are not touched.
void CGUIControlFactory::RegisterCreator(int controlType, Creator creator)
{
  Registry& registry = Creators();
  std::lock_guard lock(registry.lock);
  registry.creators[controlType] = std::move(creator);
}

// Unknown types are ignored. A creator already copied out by FindCreator can still be running when
// this returns, because the lock covers only the map.
void CGUIControlFactory::UnregisterCreator(int controlType)
{
  Registry& registry = Creators();
  std::lock_guard lock(registry.lock);
  registry.creators.erase(controlType);
}

// Case does not matter. Where a word has two types this gives the plain one, such as
// GuiControlLabel for "label"; CreateFromXml picks the variant later from the context.
int CGUIControlFactory::ControlTypeFromName(const std::string& type)
{
  for (const TypeRow& row : kTypes)
  {
    if (TextUtils::EqualsNoCase(type, row.word))
      return row.type;
  }
  return GuiControlUnknown;
}

// Several types can share a word, so the name does not always lead back: GuiControlListLabel gives
// "label", which ControlTypeFromName turns into GuiControlLabel. A type outside the table gives
// "".
std::string CGUIControlFactory::ControlTypeName(int type)
{
  for (const TypeRow& row : kTypes)
  {
    if (row.type == type)
      return row.word;
  }
  return "";
}

// The type attribute wins over a type child element, even when the attribute is empty. The case is
// kept as written, because CreateFromXml compares "largeimage" exactly.
std::string CGUIControlFactory::ReadTypeName(const TiXmlNode* control)
{
  std::string type;
  const TiXmlElement* element = control != nullptr ? control->ToElement() : nullptr;
  if (element != nullptr && element->Attribute("type") != nullptr)
    return element->Attribute("type");
  ReadString(control, "type", type);
  return type;
}

// Reads a number with an optional suffix directly after it. With a parent size of 1280, "30r"
// counts from the far edge and gives 1250, "25%" gives 320, and "30" stays 30. A space before the
// suffix hides it, so "25 %" gives 25. Null gives 0.
float CGUIControlFactory::ParseCoordinate(const char* text, float parentSize)
{
  if (text == nullptr)
    return 0.0f;
  char* end = nullptr;
  const float value = Finite(std::strtod(text, &end));
  if (end != nullptr && *end == 'r')
    return parentSize - value;
  if (end != nullptr && *end == '%')
    return value * parentSize / 100.0f;
  return value;
}

// Returns false for an absent or empty element and leaves both sizes untouched, so the caller can
// derive the size from the edges. A fixed size does not touch minSize.
bool CGUIControlFactory::ReadSize(const TiXmlNode* control, const char* name, float parentSize,
                                  float& size, float& minSize)
{
  const TiXmlElement* element = Child(control, name);
  const char* text = Text(element);
  if (text == nullptr || *text == '\0')
    return false;
  if (TextUtils::StartsWithNoCase(text, "auto"))
  {
    // For "auto" the largest size comes from the max attribute, and is 0 when that is missing.
    // True is still returned, so ReadAxisPlacement takes the size as given.
    size = ParseCoordinate(element->Attribute("max"), parentSize);
    minSize = ParseCoordinate(element->Attribute("min"), parentSize);
    // A minimum of 1 where none is given keeps minSize from being 0 for every auto size.
    if (minSize == 0.0f)
      minSize = 1.0f;
    return true;
  }
  size = ParseCoordinate(text, parentSize);
  return true;
}

// Works out position and size along one axis from whichever of near edge, far edge, centre and
// size the skin gives. Far edge and centre are first turned into distances from the parent's near
// side; then a missing position is derived, then a missing size. False tells ReadPlacement to go
// on to the older posx or posy element and to fill a size that is still 0.
bool CGUIControlFactory::ReadAxisPlacement(const TiXmlNode* control, const char* nearName,
                                           const char* farName, const char* centreNearName,
                                           const char* centreFarName, const char* sizeName,
                                           float parentSize, float& position, float& size,
                                           float& minSize)
{
  // The presence of the element counts, not its text: an empty near element places the control at
  // 0.
  const TiXmlElement* nearElement = Child(control, nearName);
  bool hasNear = nearElement != nullptr;
  if (hasNear)
    position = ParseCoordinate(Text(nearElement), parentSize);

  float centre = 0.0f;
  bool hasCentre = false;
  // The near-side centre wins when both centre elements are given.
  if (const TiXmlElement* centreNear = Child(control, centreNearName))
  {
    hasCentre = true;
    centre = ParseCoordinate(Text(centreNear), parentSize);
  }
  else if (const TiXmlElement* centreFar = Child(control, centreFarName))
  {
    hasCentre = true;
    // A centre given from the far side is mirrored: 200 in a parent of 1280 is 1080 from the near
    // side.
    centre = parentSize - ParseCoordinate(Text(centreFar), parentSize);
  }

  float far = 0.0f;
  const TiXmlElement* farElement = Child(control, farName);
  const bool hasFar = farElement != nullptr;
  // The far element holds the gap to the parent's far side, so 20 in a parent of 1280 puts the
  // edge at 1260.
  if (hasFar)
    far = parentSize - ParseCoordinate(Text(farElement), parentSize);

  bool hasSize = ReadSize(control, sizeName, parentSize, size, minSize);

  // An explicit near edge is never recomputed. The pairs are tried in order, so centre with size
  // wins over far edge with size when all three are present.
  if (!hasNear)
  {
    if (hasCentre && hasSize)
    {
      // Centre 640 with size 200 gives position 540.
      position = centre - size / 2;
      hasNear = true;
    }
    else if (hasCentre && hasFar)
    {
      // The far edge lies half a size beyond the centre: centre 640 and far edge 1000 give size
      // 720 and position 280.
      size = (far - centre) * 2;
      position = far - size;
      hasNear = true;
    }
    else if (hasFar && hasSize)
    {
      // Far edge 1260 with size 200 gives position 1060.
      position = far - size;
      hasNear = true;
    }
  }

  // The position is settled as far as it can be by now. The sizes derived here are kept from going
  // negative, so edges that cross give 0.
  if (!hasSize)
  {
    if (hasFar)
      size = std::max(0.0f, far - position);
    else if (hasCentre && hasNear)
    {
      // The near edge is half a size before the centre: position 100 and centre 300 give 400.
      size = std::max(0.0f, (centre - position) * 2);
      hasSize = true;
    }
    else if (hasCentre)
    {
      // With a centre alone, the control gets the largest size that still fits around it: centre
      // 300 in a parent of 1280 gives min(980, 300) * 2 = 600 at position 0. A centre on or
      // outside the parent's edges has no such size and is left unresolved.
      if (centre > 0.0f && centre < parentSize)
      {
        size = std::max(0.0f, std::min(parentSize - centre, centre) * 2);
        position = centre - size / 2;
        hasNear = true;
        hasSize = true;
      }
    }
    else if (hasNear)
      size = std::max(0.0f, parentSize - position);
  }
  return hasNear && hasSize;
}

bool CGUIControlFactory::ReadTexture(const TiXmlNode* control, const char* name,
                                     CTextureInfo& texture)
{
  return texture.Read(Child(control, name));
}

// Goes over the same tag twice: ReadTexture takes the texture settings, ReadInfoLabel the text as
// a label. The second step follows the precedence in ReadInfoLabels, so a number or info child of
// the control supplies the label instead of the tag.
void CGUIControlFactory::ReadInfoTexture(const TiXmlNode* control, const char* name,
                                         CTextureInfo& texture, CInfoLabelText& info, int context)
{
  ReadTexture(control, name, texture);
  // The image always comes from the label, so that it may follow an info.
  texture.filename.clear();
  ReadInfoLabel(control, name, info, context);
}

// One number serves all four sides, so "5" gives 5,5,5,5; four numbers are taken in the order of
// the CRect constructor. Any other count returns false and leaves rect alone.
bool CGUIControlFactory::ParseBorderRect(const std::string& text, CRect& rect)
{
  const std::vector<std::string> parts = TextUtils::Split(text, ',');
  if (parts.size() == 1)
  {
    const float side = ToFloat(parts[0].c_str());
    rect = CRect(side, side, side, side);
    return true;
  }
  if (parts.size() == 4)
  {
    rect = CRect(ToFloat(parts[0].c_str()), ToFloat(parts[1].c_str()), ToFloat(parts[2].c_str()),
                 ToFloat(parts[3].c_str()));
    return true;
  }
  return false;
}

// The element needs text for its attributes to be looked at. An unknown word keeps the ratio that
// was set before, but still returns true.
bool CGUIControlFactory::ReadAspectRatio(const TiXmlNode* control, CTextureAspect& aspect)
{
  const TiXmlElement* element = Child(control, "aspectratio");
  const char* text = Text(element);
  if (text == nullptr)
    return false;

  const std::string kind = text;
  if (TextUtils::EqualsNoCase(kind, "keep"))
    aspect.ratio = CTextureAspect::AspectKeep;
  else if (TextUtils::EqualsNoCase(kind, "scale"))
    aspect.ratio = CTextureAspect::AspectScale;
  else if (TextUtils::EqualsNoCase(kind, "center"))
    aspect.ratio = CTextureAspect::AspectCentre;
  else if (TextUtils::EqualsNoCase(kind, "stretch"))
    aspect.ratio = CTextureAspect::AspectStretch;

  // Each axis owns a pair of bits, and centred means that neither bit is set. Clearing the pair
  // before setting one bit keeps opposite sides from both being set, and leaves the other axis
  // alone.
  constexpr uint32_t horizontal = CTextureAspect::AlignLeft | CTextureAspect::AlignRight;
  constexpr uint32_t vertical = CTextureAspect::AlignTop | CTextureAspect::AlignBottom;
  if (const char* align = element->Attribute("align"))
  {
    if (TextUtils::EqualsNoCase(align, "center"))
      aspect.align &= ~horizontal;
    else if (TextUtils::EqualsNoCase(align, "right"))
      aspect.align = (aspect.align & ~horizontal) | CTextureAspect::AlignRight;
    else if (TextUtils::EqualsNoCase(align, "left"))
      aspect.align = (aspect.align & ~horizontal) | CTextureAspect::AlignLeft;
  }
  if (const char* align = element->Attribute("aligny"))
  {
    if (TextUtils::EqualsNoCase(align, "center"))
      aspect.align &= ~vertical;
    else if (TextUtils::EqualsNoCase(align, "bottom"))
      aspect.align = (aspect.align & ~vertical) | CTextureAspect::AlignBottom;
    else if (TextUtils::EqualsNoCase(align, "top"))
      aspect.align = (aspect.align & ~vertical) | CTextureAspect::AlignTop;
  }
  if (const char* scale = element->Attribute("scalediffuse"))
    aspect.scaleDiffuse = std::string(scale) == "true" || std::string(scale) == "yes";
  return true;
}

// Overwrites the whole value, so it must run before the vertical and width bits are added. The
// words are case-sensitive, and an unknown one gives 0.
bool CGUIControlFactory::ReadAlignX(const TiXmlNode* control, uint32_t& align)
{
  const char* text = Text(control, "align");
  if (text == nullptr)
    return false;
  const std::string word = text;
  if (word == "right" || word == "bottom")
    align = 1;
  else if (word == "center")
    align = 2;
  else if (word == "justify")
    align = 16;
  else
    align = 0;
  return true;
}

// Gives only the vertical part, which ReadValues adds to the horizontal one; a word other than
// "center" gives 0.
bool CGUIControlFactory::ReadAlignY(const TiXmlNode* control, uint32_t& align)
{
  const char* text = Text(control, "aligny");
  if (text == nullptr)
    return false;
  align = std::string(text) == "center" ? 4 : 0;
  return true;
}

// Joins all visible elements into one condition. Returns true once there is an element, even if
// each is empty; condition then keeps its earlier value.
bool CGUIControlFactory::ReadVisibleCondition(const TiXmlNode* control, std::string& condition,
                                              std::string& allowHiddenFocus)
{
  const TiXmlElement* node = Child(control, "visible");
  if (node == nullptr)
    return false;
  std::vector<std::string> conditions;
  for (; node != nullptr; node = node->NextSiblingElement("visible"))
  {
    // With several elements, the last one that has the attribute decides.
    if (const char* hidden = node->Attribute("allowhiddenfocus"))
      allowHiddenFocus = hidden;
    const char* text = Text(node);
    if (text != nullptr && *text != '\0')
      conditions.emplace_back(text);
  }
  if (conditions.size() == 1)
    condition = conditions[0];
  else if (conditions.size() > 1)
  {
    // The brackets keep each part whole when it contains operators of its own: "A | B" and "C"
    // become "[A | B] + [C]".
    condition = "[" + conditions[0] + "]";
    for (size_t i = 1; i < conditions.size(); ++i)
      condition += " + [" + conditions[i] + "]";
  }
  return true;
}

// Builds the list in document order. The old list is dropped only if the control has an animation
// element; elements without content and those that CAnimation rejects are skipped.
bool CGUIControlFactory::ReadAnimations(const TiXmlNode* control, const CRect& rect, int context,
                                        std::vector<CAnimation>& animations)
{
  const TiXmlElement* node = Child(control, "animation");
  if (node == nullptr)
    return false;
  animations.clear();
  for (; node != nullptr; node = node->NextSiblingElement("animation"))
  {
    if (node->FirstChild() == nullptr)
      continue;
    CAnimation animation;
    if (animation.Create(node, rect, context))
      animations.push_back(animation);
    // A VisibleChange element yields a second animation as well, right after the first, even if
    // the first was rejected. Other kinds end here.
    if (!TextUtils::EqualsNoCase(node->FirstChild()->ValueStr(), "VisibleChange"))
      continue;

    // The way back: hidden, from the end to the start.
    TiXmlElement hidden(*node);
    // Only the copy is changed; the skin's own element stays as it is for later reads.
    hidden.FirstChild()->SetValue("hidden");
    const char* start = node->Attribute("start");
    const char* end = node->Attribute("end");
    const std::string startValue = start != nullptr ? start : "";
    const std::string endValue = end != nullptr ? end : "";
    // Both attributes are removed before the swapped ones are written, so that a missing one stays
    // missing: start 0 and end 100 become start 100 and end 0, while a lone start of 50 becomes a
    // lone end of 50.
    hidden.RemoveAttribute("start");
    hidden.RemoveAttribute("end");
    if (end != nullptr)
      hidden.SetAttribute("start", endValue);
    if (start != nullptr)
      hidden.SetAttribute("end", startValue);
    CAnimation back;
    if (back.Create(&hidden, rect, context))
      animations.push_back(back);
  }
  return true;
}

// Collects every element of this name, each with its optional condition. Returns whether the list
// ended up with actions.
bool CGUIControlFactory::ReadActionList(const TiXmlNode* control, const char* name,
                                        CSkinActionList& actions)
{
  // Starts from a fresh list, so an absent element empties it; flags set on the old list are lost
  // too.
  actions = CSkinActionList();
  for (const TiXmlElement* node = Child(control, name); node != nullptr;
       node = node->NextSiblingElement(name))
  {
    const char* text = Text(node);
    if (text == nullptr)
      continue;
    const char* condition = node->Attribute("condition");
    actions.Append(condition != nullptr ? condition : "", text);
  }
  return actions.HasActions();
}

// Adjusts a rectangle that the caller has already filled: an attribute that is missing or not a
// number keeps its edge. True means only that the element exists.
bool CGUIControlFactory::ReadHitRect(const TiXmlNode* control, CRect& rect)
{
  const TiXmlElement* element = Child(control, "hitrect");
  if (element == nullptr)
    return false;
  const auto number = [element](const char* name, float& value) {
    const char* text = element->Attribute(name);
    if (text == nullptr)
      return false;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // end equal to text means that no digits were read. Returning false keeps the old edge, where
    // ToFloat would have moved it to 0.
    if (end == text || !std::isfinite(parsed))
      return false;
    value = Finite(parsed);
    return true;
  };
  float value = 0.0f;
  if (number("x", value))
    rect.x1 = value;
  if (number("y", value))
    rect.y1 = value;
  // Width counts from the left edge as just read. For a control from 100 to 300, x of 50 alone
  // gives 50 to 300, while x of 50 with w of 80 gives 50 to 130.
  if (number("w", value))
    rect.x2 = rect.x1 + value;
  if (number("h", value))
    rect.y2 = rect.y1 + value;
  return true;
}

// The element's text is the duration, with negative values taken as 0, and the same element
// supplies the tweener. Without text the scroller is left as it was.
bool CGUIControlFactory::ReadScroller(const TiXmlNode* control, const char* name,
                                      CSmoothScroller& scroller)
{
  const TiXmlElement* element = Child(control, name);
  const char* text = Text(element);
  if (text == nullptr)
    return false;
  const unsigned int duration = static_cast<unsigned int>(std::max(ToInt(text), 0));
  scroller = CSmoothScroller(duration, CAnimEffect::GetTweener(element));
  return true;
}

bool CGUIControlFactory::ReadColor(const TiXmlNode* control, const char* name, uint32_t& color)
{
  const char* text = Text(control, name);
  if (text == nullptr)
    return false;
  color = CGUIColorManager::GetInstance().GetColor(text);
  return true;
}

// Reads "minimum,maximum,interval", where later parts may be left out and then keep their old
// values: "0,100,5" sets all three, "10" only the minimum. Each number ends at its comma because
// ToInt stops there.
bool CGUIControlFactory::ReadIntRange(const TiXmlNode* control, int& minimum, int& maximum,
                                      int& interval)
{
  const char* text = Text(control, "range");
  if (text == nullptr)
    return false;
  minimum = ToInt(text);
  if (const char* comma = std::strchr(text, ','))
  {
    maximum = ToInt(comma + 1);
    if (const char* second = std::strchr(comma + 1, ','))
      interval = ToInt(second + 1);
  }
  return true;
}

// The same form as the integer range, with fractions: "0,1,0.1" sets all three and "0.5" the
// minimum alone.
bool CGUIControlFactory::ReadFloatRange(const TiXmlNode* control, float& minimum, float& maximum,
                                        float& interval)
{
  const char* text = Text(control, "range");
  if (text == nullptr)
    return false;
  minimum = ToFloat(text);
  if (const char* comma = std::strchr(text, ','))
  {
    maximum = ToFloat(comma + 1);
    if (const char* second = std::strchr(comma + 1, ','))
      interval = ToFloat(second + 1);
  }
  return true;
}

// Appends to labels in order of precedence: a number element gives exactly one label and ends the
// search, info elements come next, and the elements named tag count only when neither is there.
void CGUIControlFactory::ReadInfoLabels(const TiXmlNode* control, const char* tag,
                                        std::vector<CInfoLabelText>& labels, int context)
{
  if (const char* number = Text(control, "number"))
  {
    // Going through ToInt normalises the text, so "007" shows as "7" and text without a number as
    // "0".
    labels.emplace_back(std::to_string(ToInt(number)), "", 0);
    return;
  }

  for (const TiXmlElement* node = Child(control, tag); node != nullptr;
       node = node->NextSiblingElement(tag))
  {
    CInfoLabelText label;
    if (ReadInfoLabelElement(node, label, context))
      labels.push_back(label);
  }

  const TiXmlElement* info = Child(control, "info");
  if (info == nullptr)
    return;
  // An info replaces the labels; the first label shows while it is empty.
  const std::string fallback = labels.empty() ? "" : labels[0].GetLabel(context);
  // The fallback had to be taken before this, as it comes from the first of the labels dropped
  // here. Every info gets that same fallback.
  labels.clear();
  for (; info != nullptr; info = info->NextSiblingElement("info"))
  {
    const char* text = Text(info);
    if (text != nullptr)
      labels.emplace_back("$INFO[" + std::string(text) + "]", fallback, context);
  }
}

// Keeps only the first label found; with none, label is unchanged and the result is false.
bool CGUIControlFactory::ReadInfoLabel(const TiXmlNode* control, const char* tag,
                                       CInfoLabelText& label, int context)
{
  std::vector<CInfoLabelText> labels;
  ReadInfoLabels(control, tag, labels, context);
  if (labels.empty())
    return false;
  label = labels[0];
  return true;
}

// An absent or empty element and the single "-" all count as no label, so a list built from these
// elements has no entry for them.
bool CGUIControlFactory::ReadInfoLabelElement(const TiXmlElement* element, CInfoLabelText& label,
                                              int context)
{
  const char* text = Text(element);
  if (text == nullptr || *text == '\0' || std::string(text) == "-")
    return false;
  const std::string labelText = LocalizeLabelText(text);
  const char* fallback = element->Attribute("fallback");
  label = CInfoLabelText(labelText, fallback != nullptr ? LocalizeLabelText(fallback) : "",
                         context);
  return true;
}

// A plain number is the id of a localised string: "123" looks up string 123. Other text is
// converted to UTF-8.
std::string CGUIControlFactory::LocalizeLabelText(const std::string& text)
{
  if (TextUtils::IsNaturalNumber(text))
    return CLocalizeStrings::GetApplicationStrings().Get(
        static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)));
  std::string converted;
  CCharsetConverter::UnknownToUtf8(text, converted);
  return converted;
}

// Unlike ReadInfoLabelElement, a "-" here succeeds and gives an empty string, which lets a skin
// blank a default. Text that is not a number is kept as it was read, without a charset conversion.
bool CGUIControlFactory::ReadLocalizedString(const TiXmlNode* control, const char* name,
                                             std::string& text)
{
  if (!ReadString(control, name, text))
    return false;
  if (text == "-")
    text.clear();
  else if (TextUtils::IsNaturalNumber(text))
    text = CLocalizeStrings::GetApplicationStrings().Get(
        static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)));
  return true;
}

// Tries the edge and centre elements first and falls back to posx and posy on the axis where they
// do not settle both position and size. The control type, insideContainer and the horizontal
// alignment must already be set in values.
void CGUIControlFactory::ReadPlacement(const TiXmlElement* control, const CRect& rect,
                                       CControlValues& values)
{
  const float parentWidth = rect.Width();
  const float parentHeight = rect.Height();
  if (!ReadAxisPlacement(control, "left", "right", "centerleft", "centerright", "width",
                         parentWidth, values.posX, values.width, values.minWidth))
  {
    if (const TiXmlElement* posx = Child(control, "posx"))
    {
      values.posX = ParseCoordinate(Text(posx), parentWidth);
      // A right-aligned label is placed by its right edge.
      if (!values.insideContainer && values.controlType == GuiControlLabel &&
          (values.labelInfo.align & 1) != 0)
        values.posX -= values.width;
    }
    // A size still at 0 takes the rest of the parent: posX 300 in a width of 1280 gives 980. It
    // cannot go negative when the position lies beyond the parent.
    if (values.width == 0.0f)
      values.width = std::max(0.0f, parentWidth - values.posX);
  }
  if (!ReadAxisPlacement(control, "top", "bottom", "centertop", "centerbottom", "height",
                         parentHeight, values.posY, values.height, values.minHeight))
  {
    // The older vertical element has no alignment shift; posy is the top edge for labels too.
    if (const TiXmlElement* posy = Child(control, "posy"))
      values.posY = ParseCoordinate(Text(posy), parentHeight);
    if (values.height == 0.0f)
      values.height = std::max(0.0f, parentHeight - values.posY);
  }
}

// Sets a default by control type, then lets the viewtype element override it. The default numbers
// match kViews: 2 is "icon", 1 is "list" and 7 is "wrap". It runs for every type, so controls that
// are not containers get the last default.
void CGUIControlFactory::ReadViewType(const TiXmlElement* control, CControlValues& values)
{
  if (values.controlType == GuiContainerPanel)
  {
    values.viewType = 2;
    values.viewLabel = CLocalizeStrings::GetApplicationStrings().Get(536);
  }
  else if (values.controlType == GuiContainerList)
  {
    values.viewType = 1;
    values.viewLabel = CLocalizeStrings::GetApplicationStrings().Get(535);
  }
  else
  {
    values.viewType = 7;
    values.viewLabel = CLocalizeStrings::GetApplicationStrings().Get(541);
  }

  const TiXmlElement* element = Child(control, "viewtype");
  const char* text = Text(element);
  // Without text the defaults stand, and a label attribute on the empty element is not used.
  if (text == nullptr)
    return;
  static const std::pair<const char*, int> kViews[] = {
      {"list", 1},    {"icon", 2}, {"biglist", 3}, {"bigicon", 4}, {"wide", 5},
      {"bigwide", 6}, {"wrap", 7}, {"bigwrap", 8}, {"info", 9},    {"biginfo", 10}};
  // The words are case-sensitive, and an unknown one keeps the default number while a label
  // attribute still applies.
  for (const auto& [word, type] : kViews)
  {
    if (std::string(text) == word)
      values.viewType = type;
  }
  if (const char* label = element->Attribute("label"))
    values.viewLabel = CInfoLabelText::GetLabelFromString(LocalizeLabelText(label), 0);
}

// Reads every property whatever the control type is, so a creator simply picks the fields it
// needs. The order matters in places: several steps use what earlier ones stored, and where two
// elements write the same field the later one can replace the earlier.
void CGUIControlFactory::ReadValues(const TiXmlElement* control, const CRect& rect,
                                    CControlValues& values)
{
  // Conditions, colours and labels are parsed in the context of the window that holds the control.
  const int context = values.parentID;

  // The id attribute wins over an id child element.
  if (const char* id = control->Attribute("id"))
    values.id = ToInt(id);
  else
    ReadInt(control, "id", values.id);

  // Must come before the placement, which shifts right-aligned labels, and before the vertical and
  // width bits are added further down, since it overwrites the whole value.
  ReadAlignX(control, values.labelInfo.align);
  ReadPlacement(control, rect, values);
  ReadFloat(control, "offsetx", values.offsetX);
  ReadFloat(control, "offsety", values.offsetY);

  // The hit area defaults to the control's own rectangle, so the placement has to be final here;
  // hitrect then changes single edges.
  values.hitRect = CRect(values.posX, values.posY, values.posX + values.width,
                         values.posY + values.height);
  ReadHitRect(control, values.hitRect);
  ReadInfoColor(control, "hitrectcolor", values.hitColor, context);

  // Pairs each element with the action id that keys the navigation map. The loop makes an entry
  // for every id, with an empty list where the skin gives nothing.
  static const std::pair<const char*, int> kNavigation[] = {
      {"onup", 3},     {"ondown", 4},   {"onleft", 1},  {"onright", 2},
      {"onnext", 181}, {"onprev", 182}, {"onback", 92}, {"oninfo", 11}};
  for (const auto& [name, action] : kNavigation)
    ReadActionList(control, name, values.navigation[action]);

  if (const TiXmlElement* element = Child(control, "defaultcontrol"))
  {
    values.defaultControl = ToInt(Text(element));
    const char* always = element->Attribute("always");
    values.defaultAlways = always != nullptr && TextUtils::StartsWithNoCase(always, "true");
  }
  ReadInt(control, "pagecontrol", values.pageControl);
  ReadInfoColor(control, "colordiffuse", values.colorDiffuse, context);
  ReadVisibleCondition(control, values.visibleCondition, values.allowHiddenFocus);
  ReadString(control, "enable", values.enableCondition);
  // Animations get the control's placed rectangle, not the hit rectangle, which a skin may have
  // made larger or smaller.
  ReadAnimations(
      control,
      CRect(values.posX, values.posY, values.posX + values.width, values.posY + values.height),
      context, values.animations);

  CTextStyle& style = values.labelInfo;
  ReadInfoColor(control, "textcolor", style.textColor, context);
  ReadInfoColor(control, "focusedcolor", style.focusedColor, context);
  ReadInfoColor(control, "disabledcolor", style.disabledColor, context);
  ReadInfoColor(control, "shadowcolor", style.shadowColor, context);
  ReadInfoColor(control, "selectedcolor", style.selectedColor, context);
  ReadInfoColor(control, "invalidcolor", style.invalidColor, context);
  ReadFloat(control, "textoffsetx", style.offsetX);
  ReadFloat(control, "textoffsety", style.offsetY);
  int angle = 0;
  // The skin's angle turns the other way from the one stored: 90 becomes -90.
  if (ReadInt(control, "angle", angle))
    style.angle = static_cast<float>(-angle);
  std::string fontName;
  if (ReadString(control, "font", fontName))
    style.font = GUIFontManager::GetInstance().GetFont(fontName);
  uint32_t alignY = 0;
  // Added to the horizontal value instead of replacing it: "right" with a vertical "center" gives
  // 1 | 4 = 5.
  if (ReadAlignY(control, alignY))
    style.align |= alignY;
  // The mere presence of textwidth sets this bit, even if the width read is 0.
  if (ReadFloat(control, "textwidth", style.width))
    style.align |= 8;

  ReadActionList(control, "onclick", values.clickActions);
  ReadActionList(control, "ontextchange", values.textChangeActions);
  ReadActionList(control, "onfocus", values.focusActions);
  ReadActionList(control, "onunfocus", values.unfocusActions);
  // Set after the lists are read, because ReadActionList replaces the whole list and would drop
  // the flag.
  values.focusActions.SetSendThreadMessages(true);
  values.unfocusActions.SetSendThreadMessages(true);
  ReadActionList(control, "altclick", values.altclickActions);

  std::string info;
  if (ReadString(control, "info", info))
    values.singleInfo = GetServices<GUIInfoManagerServices>()->translateString(info);

  ReadTexture(control, "texturefocus", values.textureFocus);
  ReadTexture(control, "texturenofocus", values.textureNoFocus);
  ReadTexture(control, "alttexturefocus", values.textureAltFocus);
  ReadTexture(control, "alttexturenofocus", values.textureAltNoFocus);
  ReadString(control, "usealttexture", values.toggleSelect);
  // Shares its field with usealttexture, so selected wins when a skin gives both.
  ReadString(control, "selected", values.toggleSelect);
  ReadBool(control, "haspath", values.hasPath);

  ReadTexture(control, "textureup", values.textureUp);
  ReadTexture(control, "texturedown", values.textureDown);
  ReadTexture(control, "textureupfocus", values.textureUpFocus);
  ReadTexture(control, "texturedownfocus", values.textureDownFocus);
  ReadTexture(control, "textureupdisabled", values.textureUpDisabled);
  ReadTexture(control, "texturedowndisabled", values.textureDownDisabled);
  ReadTexture(control, "textureleft", values.textureLeft);
  ReadTexture(control, "textureright", values.textureRight);
  ReadTexture(control, "textureleftfocus", values.textureLeftFocus);
  ReadTexture(control, "texturerightfocus", values.textureRightFocus);

  ReadFloat(control, "spinwidth", values.spinWidth);
  ReadFloat(control, "spinheight", values.spinHeight);
  ReadFloat(control, "spinposx", values.spinPosX);
  ReadFloat(control, "markwidth", values.checkWidth);
  ReadFloat(control, "markheight", values.checkHeight);
  ReadFloat(control, "sliderwidth", values.sliderWidth);
  ReadFloat(control, "sliderheight", values.sliderHeight);
  ReadTexture(control, "texturecheckmark", values.textureCheckMark);
  ReadTexture(control, "texturecheckmarknofocus", values.textureCheckMarkNF);

  // Older skins give one texture for both focus states.
  const bool onFocus = ReadTexture(control, "textureradioonfocus", values.textureRadioOnFocus);
  const bool onNoFocus = ReadTexture(control, "textureradioonnofocus",
                                     values.textureRadioOnNoFocus);
  // One missing texture of the pair is enough to take this path. The no-focus texture then becomes
  // a copy of the focus one, and a no-focus texture read above is lost.
  if (!onFocus || !onNoFocus)
  {
    ReadTexture(control, "textureradiofocus", values.textureRadioOnFocus);
    ReadTexture(control, "textureradioon", values.textureRadioOnFocus);
    values.textureRadioOnNoFocus = values.textureRadioOnFocus;
  }
  const bool offFocus = ReadTexture(control, "textureradioofffocus", values.textureRadioOffFocus);
  const bool offNoFocus = ReadTexture(control, "textureradiooffnofocus",
                                      values.textureRadioOffNoFocus);
  // The same rule for the off state, decided separately: a skin may give both textures for on and
  // a single one for off.
  if (!offFocus || !offNoFocus)
  {
    ReadTexture(control, "textureradionofocus", values.textureRadioOffFocus);
    ReadTexture(control, "textureradiooff", values.textureRadioOffFocus);
    values.textureRadioOffNoFocus = values.textureRadioOffFocus;
  }
  ReadTexture(control, "textureradioondisabled", values.textureRadioOnDisabled);
  ReadTexture(control, "textureradiooffdisabled", values.textureRadioOffDisabled);

  ReadTexture(control, "texturesliderbackground", values.textureBackground);
  ReadTexture(control, "texturesliderbar", values.textureBar);
  ReadTexture(control, "texturesliderbarfocus", values.textureBarFocus);
  ReadTexture(control, "textureslidernib", values.textureNib);
  ReadTexture(control, "textureslidernibfocus", values.textureNibFocus);

  ReadString(control, "tagset", values.tagSet);
  ReadInfoColor(control, "headlinecolor", values.headlineColor, context);
  ReadInfoColor(control, "titlecolor", values.titleColor, context);

  std::string subtype;
  if (ReadString(control, "subtype", subtype))
  {
    const std::string word = Lower(subtype);
    // Case does not matter; a word other than int, page and float gives 3.
    values.spinType = word == "int" ? 1 : word == "page" ? 4 : word == "float" ? 2 : 3;
  }
  ReadIntRange(control, values.spinMin, values.spinMax, values.spinInterval);
  ReadBool(control, "reverse", values.reverse);
  ReadBool(control, "reveal", values.reveal);

  // Writes the same field as texturesliderbackground above; likewise lefttexture and righttexture
  // share theirs with textureleft and textureright.
  ReadTexture(control, "texturebg", values.textureBackground);
  ReadTexture(control, "lefttexture", values.textureLeft);
  ReadTexture(control, "midtexture", values.textureMid);
  ReadTexture(control, "righttexture", values.textureRight);
  ReadTexture(control, "overlaytexture", values.textureOverlay);

  // Must be read before the aspect ratio below, which asks whether this label is plain text.
  ReadInfoTexture(control, "texture", values.texture, values.textureInfo, context);
  ReadTexture(control, "bordertexture", values.borderTexture);

  // The label element is read in two forms: as a list with info support, and as one localised
  // string taken from the first element. The creator chooses between them.
  ReadInfoLabels(control, "label", values.infoLabels, context);
  ReadLocalizedString(control, "label", values.label);
  ReadLocalizedString(control, "altlabel", values.altLabel);
  ReadLocalizedString(control, "label2", values.label2);

  ReadBool(control, "wrapmultiline", values.wrapMultiLine);
  ReadInt(control, "urlset", values.rssUrlSet);

  std::string orientation;
  // Only "horizontal", in any case, gives 0; an empty or unknown word gives 1.
  if (ReadString(control, "orientation", orientation))
    values.orientation = Lower(orientation) == "horizontal" ? 0 : 1;
  ReadFloat(control, "itemgap", values.itemGap);
  ReadInt(control, "movement", values.movement);

  // Skins before GUI API 5.1.0 kept the aspect of images in lists, except
  // for fixed images, which they stretched.
  if (values.insideContainer &&
      GetServices<GUIControlFactoryServices>()->isSkinGuiApiBelow("5.1.0"))
  {
    // These are only new defaults. They are set before ReadAspectRatio so that an aspectratio
    // element in the skin still wins.
    values.aspect.ratio = CTextureAspect::AspectKeep;
    if (values.controlType == GuiControlImage && values.textureInfo.IsPlainText())
      values.aspect.ratio = CTextureAspect::AspectStretch;
  }
  ReadAspectRatio(control, values.aspect);

  std::string scroll;
  // Three states: 1 for off, 2 for on, and the untouched default when the element is absent or
  // holds a word from neither list.
  if (ReadString(control, "scroll", scroll))
  {
    if (IsFalseWord(scroll))
      values.scrollValue = 1;
    else if (IsTrueWord(scroll))
      values.scrollValue = 2;
  }
  ReadBool(control, "pulseonselect", values.pulseOnSelect);
  ReadInt(control, "timeblocks", values.timeBlocks);
  ReadInt(control, "rulerunit", values.rulerUnit);
  ReadTexture(control, "progresstexture", values.progressTexture);
  // Fills the same texture settings as the texture element, but keeps its label apart in
  // imagePath.
  ReadInfoTexture(control, "imagepath", values.texture, values.imagePath, context);

  ReadTime(control, "timeperimage", values.timePerImage);
  ReadTime(control, "fadetime", values.fadeTime);
  ReadTime(control, "pauseatend", values.timeToPauseAtEnd);
  ReadBool(control, "randomize", values.randomized);
  ReadBool(control, "loop", values.loop);
  ReadBool(control, "scrollout", values.scrollOut);

  ReadFloat(control, "radiowidth", values.radioWidth);
  ReadFloat(control, "radioheight", values.radioHeight);
  ReadFloat(control, "radioposx", values.radioPosX);
  ReadFloat(control, "radioposy", values.radioPosY);
  std::string borderSize;
  // A border with neither one nor four numbers keeps the default size.
  if (ReadString(control, "bordersize", borderSize))
    ParseBorderRect(borderSize, values.borderSize);
  ReadBool(control, "showonepage", values.showOnePage);
  ReadInt(control, "focusposition", values.focusPosition);
  if (ReadInt(control, "scrolltime", values.scrollTime))
    values.scrollTime = std::max(values.scrollTime, 0);
  // Held to 0 through 2, so "5" becomes 2 and "-1" becomes 0.
  if (ReadInt(control, "preloaditems", values.preloadItems))
    values.preloadItems = std::clamp(values.preloadItems, 0, 2);
  ReadBool(control, "usecontrolcoords", values.useControlCoords);
  ReadBool(control, "renderfocusedlast", values.renderFocusedLast);
  ReadBool(control, "resetonlabelchange", values.resetOnLabelChange);
  ReadBool(control, "password", values.password);

  // Depends on controlType as the type word gave it, before CreateFromXml narrows it to a list or
  // border variant.
  ReadViewType(control, values);

  if (const TiXmlElement* camera = Child(control, "camera"))
  {
    values.hasCamera = true;
    // The element alone switches the camera on; a missing x or y counts as 0, since ToFloat
    // accepts null.
    values.camera = CPoint(ToFloat(camera->Attribute("x")), ToFloat(camera->Attribute("y")));
  }
  // Held to -1 through 1, so a depth of 3 becomes 1. The clamp runs only when the skin gives a
  // depth.
  if (ReadFloat(control, "depth", values.stereo))
    values.stereo = std::clamp(values.stereo, -1.0f, 1.0f);

  ReadInt(control, "scrollspeed", style.scrollSpeed);
  ReadLocalizedString(control, "scrollsuffix", style.scrollSuffix);
  ReadString(control, "action", values.action);
  // The same element as the integer scroll time above, read here as duration and tweener together.
  ReadScroller(control, "scrolltime", values.scroller);
}

// Returns null for a null element, an unknown type word, a type without a creator, or a creator
// that gives null; the last three are logged with the window id. Otherwise the caller receives the
// raw pointer, and nothing here keeps or deletes it.
CGUIControl* CGUIControlFactory::CreateFromXml(int parentID, const CRect& rect,
                                               const TiXmlElement* control, bool insideContainer)
{
  if (control == nullptr)
    return nullptr;

  CControlValues values;
  // A plain pointer into the skin's document, which has to stay loaded for as long as the creator
  // uses it.
  values.element = control;
  values.parentID = parentID;
  values.insideContainer = insideContainer;
  values.typeName = ReadTypeName(control);
  values.controlType = ControlTypeFromName(values.typeName);
  // Checked before the values are read, so an unknown element costs no parsing of textures, labels
  // or conditions.
  if (values.controlType == GuiControlUnknown)
  {
    CLog::Log(LOGWARNING, "Unknown control type \"%s\" in window %d",
              ForLog(values.typeName).c_str(), parentID);
    return nullptr;
  }

  // Needs the type, parent id and insideContainer set above: placement, aspect ratio and view type
  // depend on them.
  ReadValues(control, rect, values);

  // The classes behind the words that have two.
  int classType = values.controlType;
  if (classType == GuiControlImage)
  {
    // Either a border texture or a border size other than the default rectangle makes a plain
    // image a bordered one.
    if (!values.borderTexture.filename.empty() || values.borderSize != CRect())
      classType = GuiControlBorderedImage;
    // Exact: "LargeImage" is an image that loads like any other.
    if (values.typeName == "largeimage")
      values.texture.useLarge = true;
  }
  else if (classType == GuiControlLabel && insideContainer)
    classType = GuiControlListLabel;
  else if (classType == GuiControlGroup && insideContainer)
    classType = GuiControlListGroup;
  else if (classType == GuiControlRss)
  {
    // A ticker keeps its feed set when the feed manager knows it.
    const CRssManager* feeds = CRssManager::GetCreatedInstance();
    // False also when no feed manager has been created; looking it up does not create one.
    values.rssFeedSetKnown = feeds != nullptr && feeds->GetUrlSets().count(values.rssUrlSet) > 0;
  }
  // The creator sees the narrowed type, such as GuiControlListLabel for a label inside a
  // container.
  values.controlType = classType;

  // A local copy, so the registry lock is already released when the creator runs.
  const Creator creator = FindCreator(classType);
  CGUIControl* created = creator ? creator(values) : nullptr;
  // Covers both a type without a creator and a creator that returned null.
  if (created == nullptr)
  {
    CLog::Log(LOGWARNING, "Control type \"%s\" in window %d cannot be created yet",
              ForLog(values.typeName).c_str(), parentID);
    return nullptr;
  }

  // Applied here for every type, so a creator need not do it. These calls come after the
  // constructor and replace what it set for the same properties.
  created->SetHitRect(values.hitRect, values.hitColor);
  created->SetVisibleCondition(values.visibleCondition, values.allowHiddenFocus);
  created->SetEnableCondition(values.enableCondition);
  created->SetAnimations(values.animations);
  created->SetColorDiffuse(values.colorDiffuse);
  created->SetNavigateActions(values.navigation);
  created->SetPulseOnSelect(values.pulseOnSelect);
  // Set only if the skin has a camera element; otherwise the control keeps its state without one.
  if (values.hasCamera)
    created->SetCamera(values.camera);
  created->SetStereoFactor(values.stereo);
  return created;
}
