#pragma once

#include <memory>
#include <string>
#include <vector>

class CFileItem;

// What a control does on click, focus or a navigation direction: entries of
// a condition (empty: always) and an action, in skin order. An action that
// is an integer is a navigation target (a control id), any other a built-in
// command. GUI thread, under the GUI lock.
class CSkinActionList
{
public:
  struct Entry
  {
    std::string condition;
    std::string action;
  };

  CSkinActionList() = default;
  // A list that navigates to the control.
  explicit CSkinActionList(int navigationId);

  void Append(const std::string& condition, const std::string& action);
  // Focus and unfocus lists post their commands to the GUI thread's queue,
  // so that a focus change does not run skin commands inside itself.
  void SetSendThreadMessages(bool send) { m_sendThreadMessages = send; }
  bool HasActions() const { return !m_entries.empty(); }
  const std::vector<Entry>& GetEntries() const { return m_entries; }

  // Runs the commands whose conditions hold for the item, every condition
  // evaluated before the first command runs; true when one was sent.
  bool ExecuteActions(int controlId, int parentId,
                      const std::shared_ptr<CFileItem>& item = nullptr) const;
  // The first navigation target whose condition holds; 0 when none.
  int GetNavigation() const;
  // Sets the unconditional navigation target, appended when there is none;
  // 0 changes nothing.
  void SetNavigation(int id);
  bool HasActionsMeetingCondition() const;

private:
  std::vector<Entry> m_entries;
  bool m_sendThreadMessages = false;
};
