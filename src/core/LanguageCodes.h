#pragma once

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// Translates between ISO 639-1 and ISO 639-2 language codes, alternative
// three-letter codes, English language names, ISO 3166-1 country codes and
// the codes the user defines in advancedsettings.xml.
//
// Case is ignored for ASCII only. A normalised code is lower-cased and
// trimmed of white space. A failed conversion leaves its output untouched.
//
// The fixed tables are constant. The user map is written only while the
// advanced settings load, before other threads look codes up, so reads take
// no lock.
class CLanguageCodes
{
public:
  CLanguageCodes() = default;

  // The process-wide instance that the advanced settings fill.
  static CLanguageCodes& GetInstance();

  // Takes the "languagecodes" element of advancedsettings.xml: every "code"
  // child with both a "short" and a "long" child maps the lower-cased short
  // text to the long text, replacing the map. A null element changes nothing.
  void LoadUserCodes(const TiXmlElement* languageCodes);
  // Empties the user map (application clean-up).
  void ClearUserCodes();

  // The description of a code: the user map first, then the standard
  // tables. A code holding "-" after its first character (a language and a
  // region) describes both halves joined by " - ", a half without a
  // description as written; false when neither half is known.
  bool Lookup(const std::string& code, std::string& description) const;
  bool LookupUserCode(const std::string& code, std::string& name) const;
  // The ISO 639-1 name of a two-letter code, the first ISO 639-2 name of a
  // three-letter one.
  static bool LookupStandardCode(const std::string& code, std::string& name);
  // The short code of the first user entry (in key order) whose short code
  // or long name equals the text.
  bool FindUserCode(const std::string& text, std::string& shortCode) const;
  // The code of a language name: the user map, then the ISO 639-1 names,
  // then the ISO 639-2 names.
  bool LookupCodeByName(const std::string& name, std::string& code) const;

  // Bibliographic ISO 639-2 code of a two-letter code; with useAlternative
  // the row's alternative code (terminology code or Windows abbreviation)
  // where it has one.
  static bool ConvertISO6391ToISO6392(const std::string& code, std::string& iso6392,
                                      bool useAlternative = false);
  // From a user code, a two- or three-letter code (country alpha-3 codes
  // included) or an English ISO 639-2 name.
  bool ConvertToISO6392(const std::string& language, std::string& code) const;
  // The three-letter form through the two-letter one; the text itself when
  // it is empty or does not convert.
  std::string ConvertToISO6392(const std::string& language) const;
  // From a user code, a two- or three-letter language code, a country
  // alpha-3 code or an English language name.
  bool ConvertToISO6391(const std::string& language, std::string& code) const;
  static bool ConvertCountryAlpha2ToAlpha3(const std::string& alpha2, std::string& alpha3);
  // The bibliographic code for a terminology or alternative code.
  static bool ConvertAlternativeCodeToISO6392(const std::string& code, std::string& iso6392);

  // The ISO 639-1 names in code order, then the user names in key order.
  std::vector<std::string> GetLanguageNames() const;
  // Equal ignoring case, or both described alike.
  bool CompareLanguageCodes(const std::string& code1, const std::string& code2) const;

  // The ISO 639-2 code of a 7-bit radio-data (RDS) language code: "___" for
  // an unassigned code, "_?_" for one without an ISO code, null above 127.
  static const char* GetRadioDataLanguage(unsigned int code);

private:
  bool ConvertToISO6391(const std::string& language, std::string& code, bool byName) const;

  std::map<std::string, std::string> m_userCodes;
};
