#pragma once

#include <set>
#include <string>

// A locale identifier of the form language_territory.codeset@modifier, such
// as en_GB, pt_BR.UTF-8 or sr_RS@latin. Comparisons ignore ASCII case.
class CLocaleName
{
public:
  // Invalid, with every part empty.
  CLocaleName() = default;
  explicit CLocaleName(const std::string& text);
  static CLocaleName FromText(const std::string& text);

  // Two invalid names are equal; a valid name equals only a valid one with
  // the same four parts.
  bool operator==(const CLocaleName& other) const;
  bool EqualsText(const std::string& text) const;

  bool IsValid() const { return m_valid; }
  // Lower case.
  const std::string& GetLanguage() const { return m_language; }
  // Upper case.
  const std::string& GetTerritory() const { return m_territory; }
  const std::string& GetCodeset() const { return m_codeset; }
  const std::string& GetModifier() const { return m_modifier; }

  // language or language_TERRITORY; empty for an invalid name.
  std::string ToShortName() const;

  // Same language, and no part present on both sides differs. An invalid
  // name matches exactly the texts that do not parse.
  bool IsMatchFor(const std::string& text) const;
  // -1 unless both are valid with the same language; else 3 for the same
  // territory, plus 1 each for the same codeset and modifier (parts present
  // on both sides only).
  int MatchRank(const std::string& text) const;
  // The first text equal to this name; else the best ranked one (the first
  // on ties); else an empty text.
  std::string PickBestMatch(const std::set<std::string>& texts) const;

private:
  void Parse(const std::string& text);

  bool m_valid = false;
  std::string m_language;
  std::string m_territory;
  std::string m_codeset;
  std::string m_modifier;
};
