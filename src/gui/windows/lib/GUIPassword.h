#pragma once

#include "settings/lib/ISettingCallback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFileItem;
class CMediaSource;

enum LockMode : int
{
  LockModeNone = 0,
  LockModeNumeric = 1,
  LockModeGamepad = 2,
  LockModeText = 3
};

// The master lock, the profile locks and the locks of media sources. Codes
// are kept in CPasswordHash's form; a correct code entered against an older
// form is stored again in the current one. Codes never reach the log.
// Used on the GUI thread (and threads that may block on its modal dialogs);
// no lock of its own.
class CGUIPassword : public ISettingCallback
{
public:
  CGUIPassword() = default;

  // 0 match, 1 wrong, -1 cancelled (also when nothing is stored to check
  // against). code may come back in the current form, for the caller to
  // store.
  int VerifyPassword(int lockMode, std::string& code, const std::string& heading);

  // The master profile's lock mode; LockModeNone when there is no lock
  // (or no profile).
  int MasterLockMode() const;
  // Once entered at the screen, the master code is not asked again in the
  // same sitting: until EndSitting (Home shown again, the screen saver).
  bool IsMasterLockUnlocked(bool prompt);
  bool IsMasterLockUnlocked(bool prompt, bool& cancelled);
  void UpdateMasterLockRetries(bool reset = false);
  void EndSitting();

  bool IsProfileLockUnlocked(int profile = -1);
  bool IsProfileLockUnlocked(int profile, bool& cancelled, bool prompt = true);

  // updatedCode, when given, receives the code's current form when the
  // entered code matched an older one ("" otherwise).
  bool CheckLock(int lockMode, const std::string& code, int headingId);
  bool CheckLock(int lockMode, const std::string& code, int headingId, bool& cancelled,
                 std::string* updatedCode = nullptr);

  // type: "programs", "music", "video", "pictures" or "files".
  bool IsItemUnlocked(CFileItem* item, const std::string& type);
  bool LockSource(const std::string& type, const std::string& name, bool lock);
  void LockSources(bool lock);
  bool IsDatabasePathUnlocked(const std::string& path, std::vector<CMediaSource>& sources);

  bool CheckSettingLevelLock(int level, bool enforce = false);
  bool CheckMenuLock(int windowId);
  // False: the code was not given; start-up must not go on.
  bool CheckStartUpLock();

  bool EditMasterLock(bool details = true);
  void OnSettingAction(const CSetting* setting) override;

  // A code a client gives over a door for a profile (0 the master profile);
  // matches checks it. Any thread. A client cannot find a code by trying:
  // one try is checked at a time (another that comes meanwhile is Busy,
  // unchecked), each waits a second for every wrong try a client made since
  // the last right code, and wrong codes count with those entered at the
  // screen against "masterlock.maxretries". Once they reach it every client
  // is LockedOut, the right code too, until the right code is entered at
  // the screen (or the program restarts).
  enum class ClientCode
  {
    Opened,
    Wrong,
    LockedOut,
    Busy,
    Stopping,
  };
  ClientCode TryClientCode(int profile, const std::function<bool()>& matches);
  // A code entered at the screen for a profile (0 the master, whose right
  // code lifts every lock-out): counted with the clients' tries.
  void ScreenCodeEntered(int profile, bool right);
  // The program stops: a client's try that waits ends unchecked, and later
  // ones are refused.
  void StopClientTries();

  // Master mode: every lock opens without asking.
  bool bMasterUser = false;
  // -1 until first used, then from "masterlock.maxretries".
  int iMasterLockRetriesLeft = -1;
  // What a client's try waits for each wrong try of a client before it.
  std::chrono::milliseconds clientWaitStep{1000};

private:
  // Set and cleared on the GUI thread.
  std::atomic<bool> m_masterCodeGiven{false};

  struct CodeTries
  {
    // Since the last right code, from the screen and the clients together.
    int wrong = 0;
    // Of those, the clients' own: what a client's next try waits for.
    int wrongFromClients = 0;
  };
  std::mutex m_triesLock;
  std::condition_variable m_triesWake;
  std::map<int, CodeTries> m_tries;
  bool m_clientTrying = false;
  bool m_stopping = false;
};

extern CGUIPassword g_passwordManager;
