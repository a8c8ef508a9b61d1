#pragma once

#include "gui/lib/IMsgTargetCallback.h"
#include "gui/lib/Resolution.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CGUIFont;
class CSetting;
class CGUIFontTTFBase;
class TiXmlNode;
struct SettingsComponents;

// The parameters a font was loaded with, kept to make its file again for
// another resolution.
struct CFontLoadInfo
{
  int size = 0;
  float aspect = 1.0f;
  std::string fontFilePath;
  std::string fontFileName;
  CDisplayResolution sourceResolution;
  bool preserveAspect = false;
  bool border = false;
};

// The owner of every font the GUI draws with. Fonts are named; font files
// (one face at one pixel size) are shared by every font asking for the same
// file, rescaled size, aspect and border. GUI thread only.
class GUIFontManager : public IMsgTargetCallback
{
public:
  static GUIFontManager& GetInstance();
  // Offers the installed fonts as the option filler "fonts".
  static void AddToComponents(SettingsComponents& components);

  ~GUIFontManager() override;
  GUIFontManager(const GUIFontManager&) = delete;
  GUIFontManager& operator=(const GUIFontManager&) = delete;

  // Loads one fontset of the current skin's "Font.xml"; does not clear.
  void LoadFonts(const std::string& fontSet);
  CGUIFont* LoadFont(const std::string& fontName, const std::string& fileName,
                     std::uint32_t textColor, std::uint32_t shadowColor, int size, int style,
                     bool border = false, float lineSpacing = 1.0f, float aspect = 1.0f,
                     const CDisplayResolution* sourceResolution = nullptr,
                     bool preserveAspect = false);
  CGUIFont* GetFont(const std::string& fontName, bool fallback = true);
  CGUIFont* GetDefaultFont(bool border = false);
  void Unload(const std::string& fontName);
  void Clear();
  // New font files for the current GUI scaling.
  void ReloadFontFiles();
  CGUIFontTTFBase* FindFontFile(const std::string& key);
  // From a font file whose last font let it go.
  void ReleaseFontFile(CGUIFontTTFBase* fontFile);

  // Device loss, reset and invalidation, as GuiMsgNotifyAll broadcasts;
  // true when handled.
  bool OnMessage(CGUIMessage& message) override;

  // The option filler: (label, value) pairs of the installed ".ttf" files.
  static void ListFontFileOptions(const CSetting* setting,
                                  std::vector<std::pair<std::string, std::string>>& list,
                                  std::string& current, void* data);
  void ScaleFontForResolution(float& size, float& aspect,
                              const CDisplayResolution& sourceResolution,
                              bool preserveAspect) const;

  const CDisplayResolution& GetSkinResolution() const { return m_skinResolution; }
  const std::vector<CGUIFont*>& GetFonts() const { return m_vecFonts; }
  const std::vector<CGUIFontTTFBase*>& GetFontFiles() const { return m_vecFontFiles; }
  const std::vector<CFontLoadInfo>& GetLoadInfo() const { return m_vecFontInfo; }

protected:
  GUIFontManager();

  void LoadFontElements(const TiXmlNode* fontNode);
  static std::string FontFileKey(const std::string& fileName, float size, float aspect,
                                 bool border);
  static std::uint32_t ReadColor(const TiXmlNode* node, const char* tag);

private:
  std::vector<CGUIFont*> m_vecFonts;
  std::vector<CGUIFontTTFBase*> m_vecFontFiles;
  std::vector<CFontLoadInfo> m_vecFontInfo;
  CDisplayResolution m_skinResolution{0.0f, 1280, 720};
  bool m_canReload = true;
};
