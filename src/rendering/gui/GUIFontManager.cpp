/*
 * Loads the skin's named fonts, shares the font files behind them and makes those files again when
 * the GUI scaling changes. LoadFonts picks a fontset, LoadFontElements turns it into LoadFont
 * calls, and LoadFont finds the file, shares or makes it by key and records the font. The fonts
 * and their load parameters sit in two parallel vectors, so an index means the same font in both
 * and they must change together. A font file comes back through ReleaseFontFile when its last user
 * lets go. OnMessage drives reloading after a device reset or an invalidation.
 */
#include "rendering/gui/GUIFontManager.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "gui/GUIColorManager.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontTTF.h"
#include "rendering/gui/GUIFontTTFDX.h"
#include "settings/Settings.h"

#include <algorithm>

namespace
{

// The font the program ships in special://vrin/media/Fonts.
constexpr const char* ShippedFont = "DejaVuSans.ttf";

// Font names come lower-cased, as on a file system that ignores case; here
// the folder is searched for the name ignoring ASCII case as that would.
std::string FindIgnoringCase(const std::string& path)
{
  // An exact spelling wins at once and spares the directory listing below.
  if (XFILE::CFile::Exists(path))
    return path;
  const std::string folder = PathUtils::GetDirectory(path);
  const std::string name = PathUtils::GetFileName(path);
  // A folder that is not there (a profile without fonts of its own) is no
  // error worth logging.
  if (folder.empty() || name.empty() || !XFILE::CDirectory::Exists(folder))
    return path;
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(folder, items, "", XFILE::LIST_NO_FILE_FOLDERS))
    return path;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    // The first entry in listing order that matches is taken, and its real spelling replaces the
    // lower-cased one in the returned path.
    if (!item->m_bIsFolder && TextUtils::EqualsNoCase(item->GetLabel(), name))
      return PathUtils::AddFileToFolder(folder, item->GetLabel());
  }
  return path;
}

// The second existence test decides the result, because FindIgnoringCase hands back the path
// unchanged when nothing matches. So found is written even when the answer is false.
bool FileExists(const std::string& path, std::string& found)
{
  found = FindIgnoringCase(path);
  return XFILE::CFile::Exists(found);
}

} // namespace

GUIFontManager& GUIFontManager::GetInstance()
{
  static GUIFontManager manager;
  return manager;
}

void GUIFontManager::AddToComponents(SettingsComponents& components)
{
  components.stringFillers["fonts"] = &GUIFontManager::ListFontFileOptions;
}

// Function-local statics are destroyed in the reverse order of their construction. The library
// finishes constructing inside this constructor, before the manager does, so it is destroyed after
// the manager.
GUIFontManager::GUIFontManager()
{
  // The faces close before the library does at process exit.
  CFreeTypeLibrary::GetInstance();
}

GUIFontManager::~GUIFontManager()
{
  // This must happen in the destructor body: font files released here call back into
  // ReleaseFontFile, which still needs the member vectors.
  Clear();
}

// The key joins the requested name, scaled size and aspect with six decimals each, and the border
// mark: "arial.ttf", 30, 1 and true give "arial.ttf_30.000000_1.000000_border". LoadFont and
// ReloadFontFiles must both build keys here, or equal files would not be shared.
std::string GUIFontManager::FontFileKey(const std::string& fileName, float size, float aspect,
                                        bool border)
{
  return TextUtils::Format("%s_%f_%f%s", fileName.c_str(), size, aspect, border ? "_border" : "");
}

// Size and aspect are changed in place, so callers pass copies of the unscaled values. With both
// scales at 0.5 a size of 20 becomes 40. With scaleX 1.5, scaleY 0.75 and a source pixel ratio of
// 1, an aspect of 1 becomes 0.5, unless preserveAspect is set, which divides by the current pixel
// ratio instead.
void GUIFontManager::ScaleFontForResolution(float& size, float& aspect,
                                            const CDisplayResolution& sourceResolution,
                                            bool preserveAspect) const
{
  const CGraphicContext& context = CGraphicContext::GetInstance();
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  context.GetGUIScaling(sourceResolution, scaleX, scaleY);
  if (preserveAspect)
    aspect /= context.GetResInfo().pixelRatio;
  else
    aspect *= sourceResolution.pixelRatio * (scaleY / scaleX);
  size /= scaleY;
}

CGUIFont* GUIFontManager::LoadFont(const std::string& fontName, const std::string& fileName,
                                   std::uint32_t textColor, std::uint32_t shadowColor, int size,
                                   int style, bool border, float lineSpacing, float aspect,
                                   const CDisplayResolution* sourceResolution, bool preserveAspect)
{
  // A name already in use returns the existing font and ignores the other arguments, which keeps
  // names unique without regard to case. The manager owns the returned font.
  if (CGUIFont* existing = GetFont(fontName, false))
    return existing;

  if (!sourceResolution)
    sourceResolution = &m_skinResolution;
  const CDisplayResolution source = *sourceResolution;

  // Scaling works on copies. The unscaled size and aspect go into the load record, so a later
  // reload starts from them and does not scale twice.
  float newSize = static_cast<float>(size);
  float newAspect = aspect;
  ScaleFontForResolution(newSize, newAspect, source, preserveAspect);

  std::string path;
  if (CURL::IsFullPath(fileName))
    path = fileName;
  else
    path = PathUtils::AddFileToFolder(
        PathUtils::AddFileToFolder(CGraphicContext::GetInstance().GetMediaDir(), "fonts"),
        fileName);

  // The search order is the given path or the skin's fonts folder, then the user's folder, then
  // the shipped one. The last two are searched by bare file name, so "sub/a.ttf" is looked for
  // there as "a.ttf".
  const std::string name = PathUtils::GetFileName(fileName);
  std::string found;
  if (FileExists(path, found))
    path = found;
  else if (!name.empty())
  {
    path = PathUtils::AddFileToFolder("special://home/media/Fonts", name);
    if (FileExists(path, found))
      path = found;
    else
      path = FindIgnoringCase(PathUtils::AddFileToFolder("special://vrin/media/Fonts", name));
    // No Arial ships with the program: its own font stands in, so that the
    // default subtitle font is no failure.
    if (TextUtils::EqualsNoCase(name, "arial.ttf") && !XFILE::CFile::Exists(path))
      path = FindIgnoringCase(
          PathUtils::AddFileToFolder("special://vrin/media/Fonts", ShippedFont));
  }

  // The key uses the requested name, not the path found, and the path matters just when a new file
  // has to be made.
  const std::string key = FontFileKey(fileName, newSize, newAspect, border);
  CGUIFontTTFBase* fontFile = FindFontFile(key);
  if (!fontFile)
  {
    fontFile = new CGUIFontTTFDX(key);
    if (!fontFile->Load(path, newSize, newAspect, border))
    {
      delete fontFile;
      if (fileName != "arial.ttf" && fileName != ShippedFont)
      {
        CLog::Log(LOGERROR, "Couldn't load font name: %s(%s), trying to substitute arial.ttf",
                  fontName.c_str(), fileName.c_str());
        // Substitution recurses with the unscaled size under the same font name, so look-ups by
        // that name still succeed. It ends after at most two steps: another file leads to
        // arial.ttf, that leads to the shipped font, and a failure there returns null.
        return LoadFont(fontName, "arial.ttf", textColor, shadowColor, size, style, border,
                        lineSpacing, aspect, nullptr, false);
      }
      // An Arial that is there but cannot be read: the program's own font.
      if (fileName == "arial.ttf")
        return LoadFont(fontName, ShippedFont, textColor, shadowColor, size, style, border,
                        lineSpacing, aspect, nullptr, false);
      CLog::Log(LOGERROR, "Couldn't load font name:%s file:%s", fontName.c_str(), path.c_str());
      return nullptr;
    }
    m_vecFontFiles.push_back(fontFile);
  }

  auto* font = new CGUIFont(fontName, static_cast<std::uint32_t>(style), textColor, shadowColor,
                            lineSpacing, static_cast<float>(size), fontFile);
  // The font and its record are appended together, which keeps the two vectors at equal indexes.
  m_vecFonts.push_back(font);
  CFontLoadInfo info;
  info.size = size;
  info.aspect = aspect;
  info.fontFilePath = path;
  info.fontFileName = fileName;
  info.sourceResolution = source;
  info.preserveAspect = preserveAspect;
  info.border = border;
  m_vecFontInfo.push_back(info);
  return font;
}

// Scales every font's recorded parameters afresh and gives it the matching file. Two fonts that
// shared a file still do: the first one makes it, the second finds it by key. The recorded path is
// already resolved, so no folder is searched again.
void GUIFontManager::ReloadFontFiles()
{
  if (m_vecFonts.empty())
    return;

  for (std::size_t i = 0; i < m_vecFonts.size(); ++i)
  {
    const CFontLoadInfo& info = m_vecFontInfo[i];
    float newSize = static_cast<float>(info.size);
    float newAspect = info.aspect;
    ScaleFontForResolution(newSize, newAspect, info.sourceResolution, info.preserveAspect);

    const std::string key = FontFileKey(info.fontFileName, newSize, newAspect, info.border);
    CGUIFontTTFBase* fontFile = FindFontFile(key);
    if (!fontFile)
    {
      fontFile = new CGUIFontTTFDX(key);
      if (!fontFile->Load(info.fontFilePath, newSize, newAspect, info.border))
      {
        delete fontFile;
        CLog::Log(LOGERROR, "Couldn't re-load font file:%s", info.fontFilePath.c_str());
        // Fonts before this index already have their new files; this one and the later ones keep
        // what they had.
        return;
      }
      m_vecFontFiles.push_back(fontFile);
    }
    m_vecFonts[i]->SetFontFile(fontFile);
  }
}

void GUIFontManager::Unload(const std::string& fontName)
{
  for (std::size_t i = 0; i < m_vecFonts.size(); ++i)
  {
    if (!TextUtils::EqualsNoCase(fontName, m_vecFonts[i]->GetFontName()))
      continue;
    CGUIFont* font = m_vecFonts[i];
    // Both vectors lose the same index before the font is deleted, so its destructor runs when the
    // lists no longer mention it. An unknown name changes nothing.
    m_vecFonts.erase(m_vecFonts.begin() + static_cast<std::ptrdiff_t>(i));
    m_vecFontInfo.erase(m_vecFontInfo.begin() + static_cast<std::ptrdiff_t>(i));
    delete font;
    return;
  }
}

CGUIFontTTFBase* GUIFontManager::FindFontFile(const std::string& key)
{
  for (CGUIFontTTFBase* fontFile : m_vecFontFiles)
    if (TextUtils::EqualsNoCase(fontFile->GetFontKey(), key))
      return fontFile;
  return nullptr;
}

// Called from CGUIFontTTFBase::Release when the count reaches zero. The pointer leaves the list
// first, then the object is deleted, so the caller must not touch it afterwards.
void GUIFontManager::ReleaseFontFile(CGUIFontTTFBase* fontFile)
{
  const auto it = std::find(m_vecFontFiles.begin(), m_vecFontFiles.end(), fontFile);
  if (it != m_vecFontFiles.end())
    m_vecFontFiles.erase(it);
  delete fontFile;
}

CGUIFont* GUIFontManager::GetFont(const std::string& fontName, bool fallback)
{
  for (CGUIFont* font : m_vecFonts)
    if (TextUtils::EqualsNoCase(font->GetFontName(), fontName))
      return font;

  // The fallback recurses once at most, since the second call asks for "font13" itself. An empty
  // name or "-" gets null even with fallback.
  if (fallback && !fontName.empty() && fontName != "-" &&
      !TextUtils::EqualsNoCase(fontName, "font13"))
    return GetFont("font13", true);
  return nullptr;
}

CGUIFont* GUIFontManager::GetDefaultFont(bool border)
{
  // The vector's size stands for "not found". Without a "font13" the first loaded font serves, and
  // with no fonts the result is null.
  std::size_t defaultIndex = m_vecFonts.size();
  CGUIFont* borderFont = nullptr;
  for (std::size_t i = 0; i < m_vecFonts.size(); ++i)
  {
    if (m_vecFonts[i]->GetFontName() == "font13")
      defaultIndex = i;
    else if (m_vecFonts[i]->GetFontName() == "__defaultborder__")
      borderFont = m_vecFonts[i];
  }
  if (defaultIndex == m_vecFonts.size())
  {
    if (m_vecFonts.empty())
      return nullptr;
    defaultIndex = 0;
  }

  CGUIFont* defaultFont = m_vecFonts[defaultIndex];
  if (!border)
    return defaultFont;
  if (borderFont)
    return borderFont;

  // A copy is needed: LoadFont appends to m_vecFontInfo, which can move its entries while the
  // arguments still refer to this one. The font made here is found by its name on the next call,
  // so it is built once.
  const CFontLoadInfo info = m_vecFontInfo[defaultIndex];
  return LoadFont("__defaultborder__", info.fontFileName, 0xFF000000, 0, info.size,
                  static_cast<int>(defaultFont->GetStyle()), true, 1.0f, info.aspect,
                  &info.sourceResolution, info.preserveAspect);
}

void GUIFontManager::Clear()
{
  // Each font lets its file go; the last one deletes it.
  std::vector<CGUIFont*> fonts;
  // The list is emptied before the first font is deleted, so a look-up made during the deletions
  // cannot meet a font already gone.
  fonts.swap(m_vecFonts);
  m_vecFontInfo.clear();
  for (CGUIFont* font : fonts)
    delete font;
  // This drops pointers and deletes nothing; the deletion belongs to ReleaseFontFile.
  m_vecFontFiles.clear();
}

std::uint32_t GUIFontManager::ReadColor(const TiXmlNode* node, const char* tag)
{
  std::string text;
  if (!XmlHelpers::GetString(node, tag, text))
    return 0;
  return CGUIColorManager::GetInstance().GetColor(text);
}

void GUIFontManager::LoadFonts(const std::string& fontSet)
{
  // Besides giving the path, this call is handed m_skinResolution to fill in. LoadFont scales from
  // it by default, so it must run before the elements are loaded.
  const std::string path = GetServices<FontManagerServices>()->getSkinPath("Font.xml",
                                                                           &m_skinResolution);
  CLog::Log(LOGINFO, "Loading fonts from %s", path.c_str());

  CVRINTinyXML document;
  if (path.empty() || !document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "Couldn't load %s", path.c_str());
    return;
  }
  const TiXmlElement* root = document.RootElement();
  if (!root || root->ValueStr() != "fonts")
  {
    CLog::Log(LOGERROR, "file %s doesnt start with <fonts>", path.c_str());
    return;
  }

  bool haveFirst = false;
  std::string firstId;
  for (const TiXmlElement* fontset = root->FirstChildElement("fontset"); fontset;
       fontset = fontset->NextSiblingElement("fontset"))
  {
    const char* id = fontset->Attribute("id");
    // A fontset without an id can neither be matched nor serve as the default.
    if (!id)
      continue;
    if (!haveFirst)
    {
      haveFirst = true;
      firstId = id;
    }
    if (TextUtils::EqualsNoCase(fontSet, id))
    {
      LoadFontElements(fontset);
      return;
    }
  }

  if (haveFirst)
  {
    CLog::Log(LOGWARNING, "file doesnt have <fontset> with name '%s', defaulting to first fontset",
              fontSet.c_str());
    // The recursion ends there, because firstId was read from this same document and so will
    // match. Asking for "Big" in a file holding "Default" and "Small" loads "Default".
    LoadFonts(firstId);
    return;
  }
  CLog::Log(LOGERROR, "file '%s' doesnt have a valid <fontset>", path.c_str());
}

void GUIFontManager::LoadFontElements(const TiXmlNode* fontsetNode)
{
  for (const TiXmlElement* font = fontsetNode->FirstChildElement("font"); font;
       font = font->NextSiblingElement("font"))
  {
    // The defaults are set inside the loop, so values from one font element do not leak into the
    // next.
    std::string fontName;
    std::string fileName;
    int size = 20;
    float aspect = 1.0f;
    float lineSpacing = 1.0f;
    int style = 0;

    XmlHelpers::GetString(font, "name", fontName);
    XmlHelpers::GetInt(font, "size", size);
    XmlHelpers::GetFloat(font, "linespacing", lineSpacing);
    XmlHelpers::GetFloat(font, "aspect", aspect);
    const std::uint32_t textColor = ReadColor(font, "color");
    const std::uint32_t shadowColor = ReadColor(font, "shadow");
    XmlHelpers::GetString(font, "filename", fileName);

    std::string styleText;
    if (XmlHelpers::GetString(font, "style", styleText) && !styleText.empty())
    {
      // Words add up: "bold uppercase" sets both flags. The comparison is case-sensitive, and an
      // unknown word is ignored.
      for (const std::string& word : TextUtils::Tokenize(styleText, " "))
      {
        if (word == "bold")
          style |= STYLE_BOLD;
        else if (word == "italics")
          style |= STYLE_ITALICS;
        else if (word == "bolditalics")
          style |= STYLE_BOLD | STYLE_ITALICS;
        else if (word == "lighten")
          style |= STYLE_LIGHT;
        else if (word == "uppercase")
          style |= STYLE_UPPERCASE;
        else if (word == "lowercase")
          style |= STYLE_LOWERCASE;
        else if (word == "capitalize")
          style |= STYLE_CAPITALIZE;
      }
    }

    if (fontName.empty() || !TextUtils::EndsWithNoCase(fileName, ".ttf"))
      continue;
    // Lower case makes the name fit the "arial.ttf" test in LoadFont; FindIgnoringCase recovers
    // the real spelling on disk.
    TextUtils::ToLower(fileName);
    LoadFont(fontName, fileName, textColor, shadowColor, size, style, false, lineSpacing, aspect,
             nullptr, false);
  }
}

void GUIFontManager::ListFontFileOptions(const CSetting*, StringSettingOptions& list, std::string&,
                                         void*)
{
  CFileItemList userFonts;
  CFileItemList items;
  // The user's own font folder is optional: a missing one is no error.
  if (XFILE::CDirectory::Exists("special://home/media/Fonts/"))
    XFILE::CDirectory::GetDirectory("special://home/media/Fonts/", userFonts, "",
                                    XFILE::LIST_NO_FILE_FOLDERS);
  if (!XFILE::CDirectory::GetDirectory("special://vrin/media/Fonts/", items, "",
                                       XFILE::LIST_NO_FILE_FOLDERS))
    return;
  items.Append(userFonts);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    if (item->m_bIsFolder || !TextUtils::EndsWithNoCase(item->GetLabel(), ".ttf"))
      continue;
    // The file name is both the label shown and the value stored. The folder is dropped, which
    // suits LoadFont, as it searches both folders by bare name.
    list.emplace_back(item->GetLabel(), item->GetLabel());
  }
}

bool GUIFontManager::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() != GuiMsgNotifyAll)
    return false;
  switch (message.GetParam1())
  {
    case GuiMsgRendererLost:
      // Until the reset has been dealt with, an invalidation is left unhandled and loads no files.
      m_canReload = false;
      return true;
    case GuiMsgRendererReset:
    {
      ReloadFontFiles();
      // Windows re-measure their texts; the manager sees this broadcast too
      // and must not reload again, so reloading is allowed only afterwards.
      GetServices<GraphicContextServices>()->notifyAllWindows(GuiMsgInvalidate);
      m_canReload = true;
      return true;
    }
    case GuiMsgInvalidate:
      if (!m_canReload)
        return false;
      ReloadFontFiles();
      return true;
    default:
      return false;
  }
}
