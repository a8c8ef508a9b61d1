/*
 * Installs a GUIInfoManagerServices table whose lambdas answer from one shared State that the test
 * edits through the manager. Labels, images and conditions are looked up at call time, so later
 * edits reach code that already holds an id or a registered condition. Registration keeps one
 * Condition per expression, and its Update evaluates through State, which logs the expression. The
 * lambdas share ownership of State while conditions refer to it weakly, so State and its
 * conditions do not keep each other alive.
 */
#pragma once

#include "gui/GUIInfoManagerServices.h"
#include "gui/InfoBool.h"
#include "gui/lib/GUIInfoLabels.h"
#include "testsupport/ScopedServices.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
class CGUIListItem;

namespace testsupport
{

// An info manager whose infos and conditions a test names and flips,
// installed for the object's lifetime. Info names are looked up exactly;
// skin variables count from GUIINFO::SKIN_VARIABLE_START as the real ones do.
class CScriptedInfoManager
{
public:
  using ItemText = std::function<std::string(const CFileItem& item)>;
  using ItemCondition = std::function<bool(const CGUIListItem* item)>;

  CScriptedInfoManager() : m_state(std::make_shared<State>()), m_services(Table()) {}

  // An info the labels can name; its id.
  int AddInfo(const std::string& name, const std::string& label = "")
  {
    // The first info gets 100 and the next 101, which leaves 0 free to mean an unknown name.
    // Adding a name again gives it a new id, while the old id keeps its label.
    const int id = m_state->nextInfo++;
    m_state->infoIds[name] = id;
    m_state->labels[id] = label;
    return id;
  }
  void SetLabel(int id, const std::string& label) { m_state->labels[id] = label; }
  void SetImage(int id, const std::string& image) { m_state->images[id] = image; }
  void SetItemLabel(int id, ItemText text) { m_state->itemLabels[id] = std::move(text); }
  void SetItemImage(int id, ItemText image) { m_state->itemImages[id] = std::move(image); }
  // A skin variable that exists once the labels ask the skin for it.
  void DefineSkinVariable(const std::string& name) { m_state->skinVariables[name] = 0; }

  // A condition the registry answers; item-dependent ones evaluate the item.
  void SetCondition(const std::string& expression, bool value)
  {
    m_state->conditions[expression] = [value](const CGUIListItem*) { return value; };
    MarkStale();
  }
  void SetItemCondition(const std::string& expression, ItemCondition condition)
  {
    m_state->conditions[expression] = std::move(condition);
    // Condition reads this flag only in its constructor, so set an item condition before its
    // expression is first registered. Later calls swap the function but leave the existing
    // object's flag as it was.
    m_state->itemDependent[expression] = true;
    MarkStale();
  }
  // What ResetCache does: every registered condition is marked stale.
  void MarkStale()
  {
    for (const auto& [expression, condition] : m_state->registered)
      condition->SetDirty();
  }

  // Every expression evaluated, in order, and how often each condition
  // object was updated.
  const std::vector<std::string>& Evaluated() const { return m_state->evaluated; }
  int Updates(const std::string& expression) const
  {
    const auto found = m_state->updates.find(expression);
    return found == m_state->updates.end() ? 0 : found->second;
  }
  int SkinVariableId(const std::string& name) const
  {
    // 0 means either an unknown name or a variable defined but not yet registered.
    const auto found = m_state->skinVariables.find(name);
    return found == m_state->skinVariables.end() ? 0 : found->second;
  }

private:
  // Declared ahead because Condition points to State and State holds Conditions. Condition's
  // inline bodies may still use State's members, as they are compiled once the enclosing class is
  // complete.
  struct State;

  // Keeps its value once the manager is gone; the manager holds it.
  class Condition : public INFO::InfoBool
  {
  public:
    Condition(const std::shared_ptr<State>& state, const std::string& expression, int context)
        : InfoBool(expression, context), m_state(state)
    {
      const auto dependent = state->itemDependent.find(expression);
      m_listItemDependent = dependent != state->itemDependent.end() && dependent->second;
    }
    void Update(const CGUIListItem* item) override
    {
      const std::shared_ptr<State> state = m_state.lock();
      if (!state)
        return;
      // Counts updates of Condition objects only; evaluateBool goes straight to Evaluate, so it
      // adds to evaluated but not here.
      ++state->updates[GetExpression()];
      m_value = state->Evaluate(GetExpression(), item);
    }

  private:
    std::weak_ptr<State> m_state;
  };

  struct State
  {
    int nextInfo = 100;
    int nextVariable = GUIINFO::SKIN_VARIABLE_START;
    std::map<std::string, int> infoIds;
    std::map<int, std::string> labels;
    std::map<int, std::string> images;
    std::map<int, ItemText> itemLabels;
    std::map<int, ItemText> itemImages;
    std::map<std::string, int> skinVariables;
    std::map<std::string, ItemCondition> conditions;
    std::map<std::string, bool> itemDependent;
    std::map<std::string, std::shared_ptr<Condition>> registered;
    std::vector<std::string> evaluated;
    std::map<std::string, int> updates;

    bool Evaluate(const std::string& expression, const CGUIListItem* item)
    {
      // Logged before the look-up, so an expression without a condition appears too and evaluates
      // to false.
      evaluated.push_back(expression);
      const auto found = conditions.find(expression);
      return found != conditions.end() && found->second(item);
    }
    static std::string Text(const std::map<int, std::string>& texts, int id)
    {
      const auto found = texts.find(id);
      return found == texts.end() ? std::string() : found->second;
    }
    static std::string ItemValue(const std::map<int, ItemText>& texts, int id,
                                 const CFileItem& item)
    {
      const auto found = texts.find(id);
      return found == texts.end() ? std::string() : found->second(item);
    }
  };

  GUIInfoManagerServices Table() const
  {
    // The lambdas capture this pointer rather than the manager, so a copy of the table keeps State
    // alive by itself.
    const std::shared_ptr<State> state = m_state;
    GUIInfoManagerServices table;
    table.registerCondition = [state](const std::string& expression, int context) {
      // An empty expression gets a null pointer and leaves no entry in registered.
      if (expression.empty())
        return INFO::InfoPtr();
      // The first use makes an empty slot, filled below. Later registrations of the expression
      // share that object, so the first context stands even if another is passed.
      auto& condition = state->registered[expression];
      if (!condition)
        condition = std::make_shared<Condition>(state, expression, context);
      return INFO::InfoPtr(condition);
    };
    table.evaluateBool = [state](const std::string& expression, int, const CGUIListItem* item) {
      return state->Evaluate(expression, item);
    };
    table.getLabel = [state](int id, int, std::string*) { return State::Text(state->labels, id); };
    table.getImage = [state](int id, int, std::string*) { return State::Text(state->images, id); };
    table.getItemLabel = [state](const CFileItem& item, int id, std::string*) {
      return State::ItemValue(state->itemLabels, id, item);
    };
    table.getItemImage = [state](const CFileItem& item, int id, std::string*) {
      return State::ItemValue(state->itemImages, id, item);
    };
    const auto translate = [state](const std::string& name) {
      const auto found = state->infoIds.find(name);
      return found == state->infoIds.end() ? 0 : found->second;
    };
    table.translateString = translate;
    table.translateSingleString = [translate](const std::string& name, bool&) {
      return translate(name);
    };
    table.translateSkinVariableString = [state](const std::string& name, int) {
      const auto found = state->skinVariables.find(name);
      return found == state->skinVariables.end() ? 0 : found->second;
    };
    table.registerSkinVariable = [state](const std::string& name, int) {
      const auto found = state->skinVariables.find(name);
      if (found == state->skinVariables.end())
        return 0;
      // The first request takes the next number, starting at SKIN_VARIABLE_START, and repeated
      // requests return the same id. An undefined name has already returned 0 without using up a
      // number.
      if (found->second == 0)
        found->second = state->nextVariable++;
      return found->second;
    };
    table.resetCache = [state] {
      for (const auto& [expression, condition] : state->registered)
        condition->SetDirty();
    };
    return table;
  }

  // Must stay declared before m_services, because Table() reads m_state while m_services is being
  // initialised. Destruction runs in reverse, so the previous table is back before the manager
  // lets go of State.
  std::shared_ptr<State> m_state;
  CScopedServices<GUIInfoManagerServices> m_services;
};

} // namespace testsupport
