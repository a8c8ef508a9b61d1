#pragma once

#include <functional>
#include <string>
#include <vector>

class CGUIListItem;

// A label text of the skin: constant text, "$INFO[...]" and "$VAR[...]"
// references and localized words, parsed once into portions and assembled
// again only when the value of a portion changed, so a control may ask for
// its text every frame. GUI thread, under the GUI lock.
class CInfoLabelText
{
public:
  class CInfoPortion
  {
  public:
    // "$COMMA", "$LBRACKET" and "$RBRACKET" in prefix and postfix become
    // ',', '[' and ']'.
    CInfoPortion(int info, const std::string& prefix, const std::string& postfix,
                 bool escaped = false);
    // True when the value changed.
    bool StoreValue(const std::string& value);
    // Constant text: the prefix. Otherwise "" for an empty value, else
    // prefix, value and postfix, quoted when escaped.
    std::string GetText() const;

    int m_info;
    std::string m_prefix;
    std::string m_postfix;

  private:
    bool m_escaped;
    std::string m_value;
  };

  using Replacer = std::function<std::string(const std::string& value)>;

  CInfoLabelText();
  CInfoLabelText(const std::string& label, const std::string& fallback = "", int context = 0);

  // Replaces the portions; the fallback stays.
  void Parse(const std::string& label, int context);
  void SetFallback(const std::string& fallback) { m_fallback = fallback; }
  const std::string& GetFallback() const { return m_fallback; }

  // The current text, or the fallback while it is empty.
  const std::string& GetLabel(int context, bool preferImage = false,
                              std::string* fallback = nullptr) const;
  // The same for a list item; only file items have values of their own.
  const std::string& GetItemLabel(const CGUIListItem* item, bool preferImages = false,
                                  std::string* fallback = nullptr) const;
  int GetTextAsInt(int context) const;
  // No info portion: the text never changes.
  bool IsPlainText() const;
  const std::string& RebuildText(bool rebuild) const;
  // The portions with the values of the last GetLabel or GetItemLabel.
  const std::vector<CInfoPortion>& GetPortions() const { return m_info; }

  static std::string GetLabelFromString(const std::string& label, int context = 0,
                                        bool preferImage = false);
  static std::string GetItemLabelFromString(const std::string& label, const CGUIListItem* item);

  // Replaces each "$keyword[value]" by replacer(value), brackets nesting;
  // the results are not scanned again. False, with output untouched, when
  // nothing was replaced; an unterminated reference is kept as written.
  static bool ReplaceKeyword(const std::string& input, const std::string& keyword,
                             const Replacer& replacer, std::string& output);
  static bool ReplaceKeyword(std::string& text, const std::string& keyword,
                             const Replacer& replacer);
  // "$LOCALIZE[id]" becomes the application's string, "$NUMBER[n]" n.
  static std::string ExpandLocalize(const std::string& text);
  // "$ADDON[id number]" becomes the add-on's string.
  static std::string ExpandAddonStrings(const std::string& text);

private:
  mutable bool m_dirty = false;
  mutable std::string m_label;
  std::string m_fallback;
  mutable std::vector<CInfoPortion> m_info;
};
