/*
 * Describes the controls that can show a setting, one descriptor class per control kind, all under
 * a common interface. A descriptor starts with the defaults of its kind, then takes its options
 * either from a <control> element through Deserialize or from setters called in code, and is read
 * back through plain getters. GetType names the kind, so code holding the base type can tell which
 * descriptor it has. The spinner and the list share their range labelling through a common base,
 * while the slider and the range keep label and format fields of their own.
 */
#pragma once

#include <string>

class CSetting;
class CVariant;
class TiXmlNode;

// Describes which GUI control shows a setting (or a group) and how. Holds no
// GUI object: the settings windows build the control from it.
class ISettingControl
{
public:
  ISettingControl() = default;
  virtual ~ISettingControl() = default;
  // Descriptors cannot be copied, so they are handed around by pointer or reference. This also
  // keeps a copy through the base type from cutting off the fields of the derived kind.
  ISettingControl(const ISettingControl&) = delete;
  ISettingControl& operator=(const ISettingControl&) = delete;

  // The type name the descriptor was created under ("toggle", "spinner", ...).
  virtual std::string GetType() const = 0;
  // Reads the attributes "format" and "delayed" of a <control> element.
  virtual bool Deserialize(const TiXmlNode* node, bool update = false);
  // False for a format the type does not know; what is stored is the type's.
  virtual bool SetFormat(const std::string& /*format*/) { return true; }

  bool GetDelayed() const { return m_delayed; }
  void SetDelayed(bool delayed) { m_delayed = delayed; }
  const std::string& GetFormat() const { return m_format; }

protected:
  // Starts false for every kind here except the edit control, whose constructor turns it on.
  bool m_delayed = false;
  // Stays empty until something fills it. The base SetFormat accepts a format without storing it,
  // and among the constructors only the one of the checkmark presets a value.
  std::string m_format;
};

// Has its format from construction on, so a descriptor made in code is complete without a call to
// Deserialize or SetFormat.
class CSettingControlCheckmark : public ISettingControl
{
public:
  CSettingControlCheckmark() { m_format = "boolean"; }
  ~CSettingControlCheckmark() override = default;

  std::string GetType() const override { return "toggle"; }
  bool SetFormat(const std::string& format) override;
};

// Base of the spinner and the list: how the values of a range are labelled.
class CSettingControlFormattedRange : public ISettingControl
{
public:
  ~CSettingControlFormattedRange() override = default;

  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  int GetFormatLabel() const { return m_formatLabel; }
  void SetFormatLabel(int formatLabel) { m_formatLabel = formatLabel; }
  const std::string& GetFormatString() const { return m_formatString; }
  void SetFormatString(const std::string& formatString) { m_formatString = formatString; }
  int GetMinimumLabel() const { return m_minimumLabel; }
  void SetMinimumLabel(int minimumLabel) { m_minimumLabel = minimumLabel; }

protected:
  // Protected because this class is only a base: it leaves GetType undefined, and the derived
  // kinds decide which formats they accept.
  CSettingControlFormattedRange() = default;

  // The labels here are numbers, not texts, and -1 is the value they have until one is set.
  int m_formatLabel = -1;
  // A printf-style pattern; the default prints a whole number, so values of another type need a
  // pattern that suits them.
  std::string m_formatString = "%i";
  int m_minimumLabel = -1;
};

// Adds only its type name and its own check of formats; labels and format string come from the
// base.
class CSettingControlSpinner : public CSettingControlFormattedRange
{
public:
  CSettingControlSpinner() = default;
  ~CSettingControlSpinner() override = default;

  std::string GetType() const override { return "spinner"; }
  bool SetFormat(const std::string& format) override;
};

class CSettingControlEdit : public ISettingControl
{
public:
  // Unlike the other kinds, an edit control starts out delayed. SetDelayed can still switch that
  // off afterwards.
  CSettingControlEdit() { m_delayed = true; }
  ~CSettingControlEdit() override = default;

  std::string GetType() const override { return "edit"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;
  bool SetFormat(const std::string& format) override;

  bool IsHidden() const { return m_hidden; }
  void SetHidden(bool hidden) { m_hidden = hidden; }
  // Only reports the flag and verifies nothing itself; acting on it is up to the code that uses
  // the descriptor.
  bool VerifyNewValue() const { return m_verifyNewValue; }
  void SetVerifyNewValue(bool verifyNewValue) { m_verifyNewValue = verifyNewValue; }
  int GetHeading() const { return m_heading; }
  void SetHeading(int heading) { m_heading = heading; }

private:
  bool m_hidden = false;
  bool m_verifyNewValue = false;
  int m_heading = -1;
};

// The four add-on flags are independent of each other: setting one leaves the other three as they
// were.
class CSettingControlButton : public ISettingControl
{
public:
  CSettingControlButton() = default;
  ~CSettingControlButton() override = default;

  std::string GetType() const override { return "button"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;
  bool SetFormat(const std::string& format) override;

  int GetHeading() const { return m_heading; }
  void SetHeading(int heading) { m_heading = heading; }
  bool HideValue() const { return m_hideValue; }
  void SetHideValue(bool hideValue) { m_hideValue = hideValue; }

  bool ShowAddonDetails() const { return m_showAddonDetails; }
  void SetShowAddonDetails(bool showAddonDetails) { m_showAddonDetails = showAddonDetails; }
  bool ShowInstalledAddons() const { return m_showInstalledAddons; }
  void SetShowInstalledAddons(bool showInstalledAddons)
  {
    m_showInstalledAddons = showInstalledAddons;
  }
  bool ShowInstallableAddons() const { return m_showInstallableAddons; }
  void SetShowInstallableAddons(bool showInstallableAddons)
  {
    m_showInstallableAddons = showInstallableAddons;
  }
  bool ShowMoreAddons() const { return m_showMoreAddons; }
  void SetShowMoreAddons(bool showMoreAddons) { m_showMoreAddons = showMoreAddons; }

private:
  int m_heading = -1;
  bool m_hideValue = false;
  // By default add-on details, installed add-ons and the entry for more add-ons are on, while
  // installable add-ons must be asked for.
  bool m_showAddonDetails = true;
  bool m_showInstalledAddons = true;
  bool m_showInstallableAddons = false;
  bool m_showMoreAddons = true;
};

// Turns a list setting's value into the text the list control shows; set by
// settings dialogs that build their descriptors in code.
using SettingControlListValueFormatter = std::string (*)(const CSetting* setting);

// Inherits the labelling of single values from the range base and adds what concerns the list as a
// whole: heading, multiple selection, hiding the value and a formatter.
class CSettingControlList : public CSettingControlFormattedRange
{
public:
  CSettingControlList() = default;
  ~CSettingControlList() override = default;

  std::string GetType() const override { return "list"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;
  bool SetFormat(const std::string& format) override;

  int GetHeading() const { return m_heading; }
  void SetHeading(int heading) { m_heading = heading; }
  bool CanMultiSelect() const { return m_multiselect; }
  void SetMultiSelect(bool multiselect) { m_multiselect = multiselect; }
  bool HideValue() const { return m_hideValue; }
  void SetHideValue(bool hideValue) { m_hideValue = hideValue; }
  SettingControlListValueFormatter GetFormatter() const { return m_formatter; }
  void SetFormatter(SettingControlListValueFormatter formatter) { m_formatter = formatter; }

private:
  int m_heading = -1;
  bool m_multiselect = false;
  bool m_hideValue = false;
  // Null until a dialog sets one, so test it before calling. Being a plain function pointer it
  // carries no state: a lambda fits only if it captures nothing, and what it needs must come from
  // the setting passed in.
  SettingControlListValueFormatter m_formatter = nullptr;
};

// Declared ahead because the formatter type below takes a pointer to the slider, while the slider
// in turn has a member of that formatter type.
class CSettingControlSlider;
// The text a slider shows for a value (slider, value, minimum, step,
// maximum), in place of its format.
using SettingControlSliderFormatter = std::string (*)(const CSettingControlSlider* control,
                                                      const CVariant& value,
                                                      const CVariant& minimum, const CVariant& step,
                                                      const CVariant& maximum);

// Does not derive from the formatted range base, so it has its own format label and format string,
// and there is no minimum label. A change to those fields in the base does not reach the slider.
class CSettingControlSlider : public ISettingControl
{
public:
  CSettingControlSlider() = default;
  ~CSettingControlSlider() override = default;

  std::string GetType() const override { return "slider"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;
  // Also presets the format string of the format.
  bool SetFormat(const std::string& format) override;

  int GetHeading() const { return m_heading; }
  void SetHeading(int heading) { m_heading = heading; }
  bool UsePopup() const { return m_popup; }
  void SetPopup(bool popup) { m_popup = popup; }
  int GetFormatLabel() const { return m_formatLabel; }
  void SetFormatLabel(int formatLabel) { m_formatLabel = formatLabel; }
  const std::string& GetFormatString() const { return m_formatString; }
  void SetFormatString(const std::string& formatString) { m_formatString = formatString; }
  SettingControlSliderFormatter GetFormatter() const { return m_formatter; }
  void SetFormatter(SettingControlSliderFormatter formatter) { m_formatter = formatter; }

private:
  int m_heading = -1;
  bool m_popup = false;
  int m_formatLabel = -1;
  // Since SetFormat presets this string, a custom one has to be set after the format, or it is
  // overwritten.
  std::string m_formatString = "%i";
  // Null means that no formatter was set and the format label or string applies.
  SettingControlSliderFormatter m_formatter = nullptr;
};

// Has two separate label numbers: one for the format as a whole and one for the single values in
// it.
class CSettingControlRange : public ISettingControl
{
public:
  CSettingControlRange() = default;
  ~CSettingControlRange() override = default;

  std::string GetType() const override { return "range"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;
  // Also presets the value format of the format.
  bool SetFormat(const std::string& format) override;

  int GetFormatLabel() const { return m_formatLabel; }
  void SetFormatLabel(int formatLabel) { m_formatLabel = formatLabel; }
  int GetValueFormatLabel() const { return m_valueFormatLabel; }
  void SetValueFormatLabel(int valueFormatLabel) { m_valueFormatLabel = valueFormatLabel; }
  const std::string& GetValueFormat() const { return m_valueFormat; }
  void SetValueFormat(const std::string& valueFormat) { m_valueFormat = valueFormat; }

private:
  // Starts with a label number of its own, where the other label fields of these classes start at
  // -1.
  int m_formatLabel = 21469;
  int m_valueFormatLabel = -1;
  // Takes a text argument, unlike the "%i" of the slider, so a value must be turned into text
  // before it is put into this pattern.
  std::string m_valueFormat = "%s";
};

// Does not override SetFormat, so the inherited one applies: it returns true for whatever format
// it gets and stores nothing.
class CSettingControlTitle : public ISettingControl
{
public:
  CSettingControlTitle() = default;
  ~CSettingControlTitle() override = default;

  std::string GetType() const override { return "title"; }
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  bool IsSeparatorHidden() const { return m_separatorHidden; }
  void SetSeparatorHidden(bool separatorHidden) { m_separatorHidden = separatorHidden; }
  bool IsSeparatorBelowLabel() const { return m_separatorBelowLabel; }
  void SetSeparatorBelowLabel(bool separatorBelowLabel)
  {
    m_separatorBelowLabel = separatorBelowLabel;
  }

private:
  bool m_separatorHidden = false;
  // Matters only while the separator is shown; the two flags are stored separately, and hiding the
  // separator does not reset this one.
  bool m_separatorBelowLabel = true;
};
