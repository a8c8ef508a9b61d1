/*
 * Fills the service slots of other libraries with functions that show the common dialogs, so those
 * libraries can ask a question, report an error or show progress through a slot. WireDialogs is
 * the entry; it runs one Wire function for each kind of dialog, and each of them assigns single
 * slots inside CServiceStore::Update, so two groups can fill parts of the same structure. The
 * slots find their dialog when they are called, not when they are wired. Where a caller wants an
 * object to drive, it gets a static face that forwards to the dialog. State is kept for two cases:
 * OK dialogs queued for the main thread, and the launcher dialog that another thread may close.
 */
#include "dialogs/DialogsWiring.h"

#include "addons/AddonMgr.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "audio/dsp/AudioDSPManagerServices.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogGamepad.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryPromptServices.h"
#include "filesystem/DirectoryServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "filesystem/protocols/NetworkShareServices.h"
#include "filesystem/protocols/PluginDirectoryServices.h"
#include "filesystem/protocols/RarManagerServices.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIEditControlServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/KeyboardDialogsServices.h"
#include "gui/engine/StereoscopicsServices.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/FileUtilsServices.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/MediaManagerServices.h"
#include "platform/win32/PowerManagerServices.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/external/ExternalPlayerServices.h"
#include "player/selection/PlayerSelectionServices.h"
#include "player/video/VideoRenderServices.h"
#include "player/videoplayer/RadioDataServices.h"
#include "playlists/PlaylistPlayerServices.h"
#include "rendering/gui/ScreenshotServices.h"
#include "settings/DisplaySettingsServices.h"
#include "settings/MediaSettingsServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include "network/Network.h"
#include "network/NetworkInstance.h"
#include <atomic>
#include <deque>
#include <mutex>

namespace
{

// The window manager is never destroyed; the dialogs are looked up at each
// call, so a slot answers "no dialog" until the application registered them.
template<class T>
T* Dialog(int id)
{
  return CGUIWindowManager::GetInstance().GetWindow<T>(id);
}

CGUIDialogProgress* ProgressDialog()
{
  return Dialog<CGUIDialogProgress>(WindowDialogProgress);
}

// The progress dialog as the jobs and the RAR extraction drive it.
class CProgressDialogFace : public IProgressDialog
{
public:
  void SetHeading(const std::string& heading) override
  {
    // The heading and the text go through Call, which wraps the string in a CVariant and tests for
    // the dialog in one place.
    Call(&CGUIDialogProgress::SetHeading, heading);
  }
  void SetText(const std::string& text) override { Call(&CGUIDialogProgress::SetText, text); }
  void Open(const std::string& param) override
  {
    // With no dialog registered the call is dropped and the job runs on unseen; the queries below
    // then answer 0 or false.
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->Open(param);
  }
  void ShowProgressBar(bool show) override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->ShowProgressBar(show);
  }
  void SetPercentage(int percentage) override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->SetPercentage(percentage);
  }
  int GetPercentage() const override
  {
    const CGUIDialogProgress* dialog = ProgressDialog();
    return dialog != nullptr ? dialog->GetPercentage() : 0;
  }
  void Progress() override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->Progress();
  }
  bool IsCanceled() const override
  {
    const CGUIDialogProgress* dialog = ProgressDialog();
    // A missing dialog is never a cancelled one, so work that polls this runs to its end without a
    // dialog.
    return dialog != nullptr && dialog->IsCanceled();
  }
  bool IsDialogRunning() const override
  {
    const CGUIDialogProgress* dialog = ProgressDialog();
    return dialog != nullptr && dialog->IsDialogRunning();
  }
  void Close(bool forceClose, int nextWindowID, bool enableSound, bool wait) override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->Close(forceClose, nextWindowID, enableSound, wait);
  }

private:
  // The member pointer names CGUIDialogBoxBase because the setters passed in are declared there.
  // If CGUIDialogProgress declared a SetHeading of its own, its address would have another type
  // and the call above would no longer compile, as C++ does not convert a derived class's member
  // pointer to a base's.
  static void Call(void (CGUIDialogBoxBase::*set)(const CVariant&), const std::string& text)
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      (dialog->*set)(CVariant(text));
  }
};

// The same dialog as a plug-in's resolving wait drives it.
class CPluginProgressFace : public XFILE::IPluginProgressDialog
{
public:
  bool IsActive() const override
  {
    const CGUIDialogProgress* dialog = ProgressDialog();
    // Active means running, the state CProgressDialogFace reports as IsDialogRunning; a dialog
    // that is registered but not open is not active.
    return dialog != nullptr && dialog->IsDialogRunning();
  }
  void SetHeading(const CVariant& heading) override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->SetHeading(heading);
  }
  void SetLine(int line, const CVariant& text) override
  {
    // A negative line is dropped before the cast, which would turn -1 into 4294967295.
    if (CGUIDialogProgress* dialog = ProgressDialog(); dialog != nullptr && line >= 0)
      dialog->SetLine(static_cast<unsigned int>(line), text);
  }
  void ShowProgressBar(bool show) override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->ShowProgressBar(show);
  }
  void Open() override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->Open();
  }
  void Progress() override
  {
    if (CGUIDialogProgress* dialog = ProgressDialog())
      dialog->Progress();
  }
  bool IsCanceled() const override
  {
    const CGUIDialogProgress* dialog = ProgressDialog();
    return dialog != nullptr && dialog->IsCanceled();
  }
  // The conversion to CGUIWindow* comes before the one to void*, since a void* keeps only an
  // address. Whoever turns it back must cast to CGUIWindow*, not to the dialog's own class,
  // because the two addresses may differ. Without a dialog the result is null.
  void* GetWindow() override { return static_cast<CGUIWindow*>(ProgressDialog()); }
};

// The yes/no dialog as the file utilities ask before a deletion.
class CYesNoFace : public IYesNoDialog
{
public:
  void SetHeading(const std::string& heading) override
  {
    if (CGUIDialogYesNo* dialog = Dialog<CGUIDialogYesNo>(WindowDialogYesNo))
      dialog->SetHeading(heading);
  }
  void SetLine(int line, const std::string& text) override
  {
    CGUIDialogYesNo* dialog = Dialog<CGUIDialogYesNo>(WindowDialogYesNo);
    // As in the plug-in's face, a negative line is ignored rather than wrapped to a huge unsigned
    // one.
    if (dialog != nullptr && line >= 0)
      dialog->SetLine(static_cast<unsigned int>(line), text);
  }
  void Open() override
  {
    if (CGUIDialogYesNo* dialog = Dialog<CGUIDialogYesNo>(WindowDialogYesNo))
      dialog->Open();
  }
  bool IsConfirmed() const override
  {
    const CGUIDialogYesNo* dialog = Dialog<CGUIDialogYesNo>(WindowDialogYesNo);
    // No dialog counts as no, so a deletion is never confirmed by the absence of the question.
    return dialog != nullptr && dialog->IsConfirmed();
  }
};

// The busy dialog as a background listing waits behind it.
class CBusyFace : public XFILE::IBusyDialog
{
public:
  void Open() override
  {
    if (CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy))
      dialog->Open();
  }
  void SetProgress(float progress) override
  {
    if (CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy))
      dialog->SetProgress(progress);
  }
  bool IsCanceled() const override
  {
    const CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy);
    // Without a busy dialog nothing can be cancelled, and the listing is waited for to its end.
    return dialog != nullptr && dialog->IsCanceled();
  }
  void Close() override
  {
    if (CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy))
      dialog->Close();
  }
};

// Stateless: they only forward to the registered dialogs.
CProgressDialogFace g_progressFace;
CPluginProgressFace g_pluginProgressFace;
CYesNoFace g_yesNoFace;
CBusyFace g_busyFace;

// Lets a slot tell "there is no dialog to ask" from the user's no, which the static
// ShowAndGetInput cannot express in its bool.
bool HasYesNo()
{
  return Dialog<CGUIDialogYesNo>(WindowDialogYesNo) != nullptr;
}

// The first index chosen in the select dialog, -1 when none was confirmed.
int Select(const std::string& heading, const std::vector<std::string>& entries, int selected)
{
  CGUIDialogSelect* dialog = Dialog<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return -1;
  // One select dialog serves all callers, so it is emptied first: entries left from an earlier
  // question would stand before the new ones and shift the index that is returned.
  dialog->Reset();
  dialog->SetHeading(heading);
  for (const std::string& entry : entries)
    dialog->Add(entry);
  // Done after the entries are added, as the index refers to them. A negative value, such as the
  // -1 the media manager's slot passes, preselects nothing.
  if (selected >= 0)
    dialog->SetSelected(selected);
  // The answer is read on the next line, so this relies on Open returning only when the user is
  // done with the dialog.
  dialog->Open();
  return dialog->IsConfirmed() ? dialog->GetSelectedIndex() : -1;
}

// A plain function with a single signature that the media manager, power manager and radio data
// slots store directly. The type comes from the caller, unlike in the slots below that fix it to
// Info.
void QueueToast(int type, const std::string& caption, const std::string& description,
                unsigned int displayTime, bool withSound, unsigned int messageTime)
{
  CGUIDialogKaiToast::QueueNotification(type, caption, description, displayTime, withSound,
                                        messageTime);
}

// OK dialogs asked for by threads that must not wait for the GUI: each
// waits here until the main thread takes it from the messenger.
struct PendingOkDialog
{
  // Plain numbers, so queueing from a foreign thread copies four ints; they become CVariants only
  // when the dialog is shown.
  int heading = 0;
  int lines[3] = {};
};

// Guards g_pendingOk, which the asking threads fill and the callback empties. It is held just for
// the push or the pop, never while a dialog is open.
std::mutex g_pendingOkLock;
std::deque<PendingOkDialog> g_pendingOk;

// Runs when the messenger handles one posted message and shows one entry. The message says nothing
// about which: entries leave in the order they came, so three requests post three messages and
// each takes the front one.
void ShowPendingOkDialog(void*)
{
  // The entry is copied out so that the lock is free again before the dialog opens. Held across
  // the dialog, it would block each thread that calls QueueOkDialog until the user answers, and a
  // call from this same thread would lock a non-recursive mutex twice.
  PendingOkDialog next;
  {
    std::lock_guard<std::mutex> lock(g_pendingOkLock);
    if (g_pendingOk.empty())
      return;
    next = g_pendingOk.front();
    g_pendingOk.pop_front();
  }
  CGUIDialogOK::ShowAndGetInput(CVariant(next.heading), CVariant(next.lines[0]),
                                CVariant(next.lines[1]), CVariant(next.lines[2]));
}

// Static because the posted message carries its address and is handled after QueueOkDialog has
// returned; a local would be gone by then. One object serves all posts, as the request itself
// travels in g_pendingOk and the user pointer stays null.
MIVO::MESSAGING::AppMessageCallback g_showPendingOk{&ShowPendingOkDialog, nullptr};

// True means the dialog was queued, not that anyone has seen it; false means the request was
// refused and nothing was stored.
bool QueueOkDialog(int heading, int line0, int line1, int line2)
{
  using namespace MIVO::MESSAGING;
  // A stopping messenger drops what is posted.
  if (GetServices<MessengerServices>()->isStopping())
    return false;
  {
    // The entry goes in before the message is posted. The other way round, the main thread could
    // handle the message first, find the queue empty, and leave this entry waiting until some
    // later request posts again.
    std::lock_guard<std::mutex> lock(g_pendingOkLock);
    g_pendingOk.push_back({heading, {line0, line1, line2}});
  }
  CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &g_showPendingOk);
  return true;
}

void WireQuestions()
{
  CServiceStore<AudioDSPManagerServices>::Update(
      [](AudioDSPManagerServices& dsp) { dsp.queueOkDialog = &QueueOkDialog; });
  // A new screen mode stays only when the user says yes before the dialog
  // closes by itself.
  CServiceStore<DisplaySettingsServices>::Update([](DisplaySettingsServices& display) {
    display.confirmModeChange = [](uint32_t headingId, uint32_t textId, uint32_t autoCloseMs) {
      using namespace MIVO::MESSAGING::HELPERS;
      // Any response other than YES gives false, so a new mode is not kept by default.
      return ShowYesNoDialogText(CVariant(headingId), CVariant(textId), CVariant(), CVariant(),
                                 autoCloseMs) == DialogResponse::YES;
    };
  });
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    // The options come as void*, so the slot's signature does not name YesNoRequest; a pointer
    // that is not null must point to one, and heading and text are then ignored. The result -1
    // says that no dialog exists, apart from the answers the dialog itself gives.
    windows.showYesNoDialog = [](void* options, int heading, int text) {
      CGUIDialogYesNo* dialog = Dialog<CGUIDialogYesNo>(WindowDialogYesNo);
      if (dialog == nullptr)
        return -1;
      if (options != nullptr)
        return dialog->ShowAndGetInput(*static_cast<const YesNoRequest*>(options));
      // Without options a request is built from the two ids, and its other fields keep their
      // defaults.
      YesNoRequest request;
      request.heading = heading;
      request.text = text;
      return dialog->ShowAndGetInput(request);
    };
  });
  CServiceStore<FileUtilsServices>::Update([](FileUtilsServices& files) {
    // Null tells the file utilities that there is no dialog to ask. Otherwise they get the static
    // face, which they do not own and must not delete.
    files.getYesNoDialog = []() -> IYesNoDialog* { return HasYesNo() ? &g_yesNoFace : nullptr; };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& media) {
    media.showYesNo = [](int heading, int text) {
      return CGUIDialogYesNo::ShowAndGetInput(heading, text);
    };
  });
  CServiceStore<NetworkShareServices>::Update([](NetworkShareServices& shares) {
    // Shows the address and the fingerprint as separate lines: host "nas" with port 22 reads
    // "nas:22". The cancelled flag is not passed on, so the caller learns just whether the key was
    // accepted.
    shares.confirmHostKey = [](const std::string& host, int port, const std::string& fingerprint) {
      bool cancelled = false;
      return CGUIDialogYesNo::ShowAndGetInput(
          CVariant(36700), CVariant(36701),
          CVariant(TextUtils::Format("%s:%d", host.c_str(), port)), CVariant(fingerprint),
          cancelled, CVariant(), CVariant(), 0);
    };
  });
  CServiceStore<RarManagerServices>::Update([](RarManagerServices& rar) {
    rar.askYesNo = [](int heading, int line0, const std::string& line1, const std::string& line2) {
      // Checked ahead of the question, because a false from ShowAndGetInput could not be told from
      // a missing dialog, and the RAR code has a separate answer for that.
      if (!HasYesNo())
        return RarQuestionAnswer::NoDialog;
      bool cancelled = false;
      const bool yes = CGUIDialogYesNo::ShowAndGetInput(heading, line0, line1, line2, cancelled);
      // The cancelled flag is required by the call but not reported, so the answer rests on the
      // returned bool alone.
      return yes ? RarQuestionAnswer::Yes : RarQuestionAnswer::No;
    };
    rar.getProgressDialog = []() -> IProgressDialog* {
      return ProgressDialog() != nullptr ? &g_progressFace : nullptr;
    };
  });
}

void WireMessages()
{
  CServiceStore<KeyboardDialogsServices>::Update([](KeyboardDialogsServices& keyboard) {
    keyboard.showOK = [](const CVariant& heading, const CVariant& text) {
      CGUIDialogOK::ShowAndGetInput(heading, text);
    };
  });
  CServiceStore<DirectoryPromptServices>::Update([](DirectoryPromptServices& prompts) {
    prompts.showOK = [](const CVariant& heading, const CVariant& line1, const CVariant& line2,
                        const CVariant& line3) {
      CGUIDialogOK::ShowAndGetInput(heading, line1, line2, line3);
    };
  });
  CServiceStore<AddonsDirectoryServices>::Update([](AddonsDirectoryServices& addons) {
    addons.showOK = [](const std::string& heading, const CVariant& text) {
      CGUIDialogOK::ShowAndGetInput(heading, text);
    };
  });
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    // The password checks have two lines of text, and the dialog's third is passed empty.
    password.showOK = [](const std::string& heading, const std::string& line1,
                         const std::string& line2) {
      CGUIDialogOK::ShowAndGetInput(heading, line1, line2, "");
    };
  });
}

void WireProgress()
{
  CServiceStore<ProgressJobServices>::Update([](ProgressJobServices& jobs) {
    jobs.getProgressDialog = []() -> IProgressDialog* {
      return ProgressDialog() != nullptr ? &g_progressFace : nullptr;
    };
    jobs.getProgressBar = [](const std::string& title) -> IProgressBarHandle* {
      // Jobs get a handle inside the extended progress dialog, chosen by title. Null means there
      // is no such dialog, and the job has to do without a bar.
      auto* bars = Dialog<CGUIDialogExtendedProgressBar>(WindowDialogExtendedProgress);
      return bars != nullptr ? bars->GetHandle(title) : nullptr;
    };
  });
  CServiceStore<PluginDirectoryServices>::Update([](PluginDirectoryServices& plugins) {
    plugins.getProgressDialog = []() -> XFILE::IPluginProgressDialog* {
      return ProgressDialog() != nullptr ? &g_pluginProgressFace : nullptr;
    };
  });
  CServiceStore<MultiPathDirectoryServices>::Update([](MultiPathDirectoryServices& multipath) {
    multipath.openProgress = [](int heading, int line0, int stepCount) {
      CGUIDialogProgress* dialog = ProgressDialog();
      if (dialog == nullptr)
        return false;
      dialog->SetHeading(heading);
      dialog->SetLine(0, line0);
      dialog->SetLine(1, "");
      dialog->SetLine(2, "");
      dialog->SetPercentage(0);
      dialog->ShowProgressBar(true);
      // Sets the scale for advanceProgress, which adds one step a call: with a stepCount of 4,
      // each call moves the bar by a quarter.
      dialog->SetProgressMaximum(stepCount);
      dialog->Open();
      dialog->Progress();
      return true;
    };
    multipath.setProgressLine = [](const std::string& line1) {
      if (CGUIDialogProgress* dialog = ProgressDialog())
      {
        dialog->SetLine(1, line1);
        // Progress follows each change here and in advanceProgress, so that the dialog is updated
        // while the calling thread is busy with its listing.
        dialog->Progress();
      }
    };
    multipath.advanceProgress = [] {
      if (CGUIDialogProgress* dialog = ProgressDialog())
      {
        dialog->AdvanceProgress(1);
        dialog->Progress();
      }
    };
    multipath.closeProgress = [] {
      if (CGUIDialogProgress* dialog = ProgressDialog())
        dialog->Close(false, 0, true, true);
    };
  });
  CServiceStore<DirectoryServices>::Update([](DirectoryServices& directory) {
    directory.isGuiThread = [] {
      return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
    };
    // The graphic context is itself the GUI's critical section, the same one the launcher dialog
    // locks below. The pointer is to a singleton and is not the caller's to delete.
    directory.getGuiLock = []() -> CCriticalSection* { return &CGraphicContext::GetInstance(); };
    directory.getBusyDialog = []() -> XFILE::IBusyDialog* {
      return Dialog<CGUIDialogBusy>(WindowDialogBusy) != nullptr ? &g_busyFace : nullptr;
    };
  });
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.openBusyDialog = [] {
      if (CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy))
        dialog->Open();
    };
    power.closeBusyDialog = [] {
      // The dialog is looked up again instead of being remembered from openBusyDialog, so the two
      // slots share no state.
      if (CGUIDialogBusy* dialog = Dialog<CGUIDialogBusy>(WindowDialogBusy))
        dialog->Close(false, 0, true, true);
    };
    power.queueToast = QueueToast;
  });
}

void WireToastsAndSelection()
{
  CServiceStore<MediaManagerServices>::Update([](MediaManagerServices& media) {
    media.queueToast = QueueToast;
    media.selectFromList = [](const std::string& heading, const std::vector<std::string>& entries) {
      // This slot has no parameter for a preselected entry, so -1 is passed; the stereoscopic slot
      // below stores Select itself and hands its caller's index through.
      return Select(heading, entries, -1);
    };
  });
  CServiceStore<StereoscopicsServices>::Update([](StereoscopicsServices& stereo) {
    stereo.queueNotification = [](const std::string& heading, const std::string& text,
                                  unsigned int displayMs, bool withSound, unsigned int messageMs) {
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, heading, text, displayMs,
                                            withSound, messageMs);
    };
    stereo.selectEntry = Select;
  });
  CServiceStore<PlaylistPlayerServices>::Update([](PlaylistPlayerServices& queue) {
    queue.queueInfoToast = [](const std::string& caption, const std::string& text,
                              unsigned int displayMs, bool withSound, unsigned int messageMs) {
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, caption, text, displayMs,
                                            withSound, messageMs);
    };
    queue.showOkDialog = [](int heading, int text) {
      CGUIDialogOK::ShowAndGetInput(CVariant(heading), CVariant(text));
    };
  });
  CServiceStore<VideoRenderServices>::Update([](VideoRenderServices& video) {
    video.queueNotification = [](int type, const std::string& caption,
                                 const std::string& description, unsigned int displayTime,
                                 bool withSound, unsigned int messageTime) {
      CGUIDialogKaiToast::QueueNotification(type, caption, description, displayTime, withSound,
                                            messageTime);
    };
  });
  // Shared by the audio-only and the DVD player. It is captured by value, since the slots live on
  // after this function returns, and a reference would then dangle.
  const auto playerToast = [](const std::string& caption, const std::string& text) {
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, caption, text);
  };
  CServiceStore<AudioOnlyServices>::Update(
      [playerToast](AudioOnlyServices& audio) { audio.queueToast = playerToast; });
  CServiceStore<DVDPlayerServices>::Update([playerToast](DVDPlayerServices& player) {
    player.queueToast = playerToast;
    // Back and Stop give the open up, and so does a stopping application:
    // a source that never answers must not hold the user or the quit.
    player.waitBusy = [](CEvent& ready, unsigned int delayMs) {
      // The slot's result is an int: 1 when the event came, 0 when the wait was given up.
      return CGUIDialogBusy::WaitForEvent(ready, delayMs, true) ? 1 : 0;
    };
  });
  CServiceStore<RadioDataServices>::Update(
      [](RadioDataServices& radio) { radio.queueNotification = QueueToast; });
}

// The OK dialog an external launcher shows, while it shows.
std::atomic<CGUIDialogOK*> g_launcherDialog{nullptr};

// The external player's thread waits in the dialog until the user
// dismisses it or the player is closed; the dialog opens on the main thread
// (CGUIDialog::Open goes through the messenger from any other).
void WireLauncherDialog()
{
  CServiceStore<ExternalPlayerServices>::Update([](ExternalPlayerServices& external) {
    external.showLauncherDialog = [] {
      // Declared outside the locked block, as the pointer is still needed after the lock is
      // released.
      CGUIDialogOK* dialog = nullptr;
      {
        // The lookup and the texts are done under the GUI's lock because this is the player's
        // thread. The lock must end before Open: the dialog opens on the main thread, and holding
        // the lock while waiting for it could leave both threads stuck.
        CScopedLock lock(CGraphicContext::GetInstance());
        dialog = Dialog<CGUIDialogOK>(WindowDialogOk);
        if (dialog == nullptr)
          return;
        dialog->SetHeading(CVariant(23100));
        dialog->SetLine(0, CVariant(23104));
        dialog->SetLine(1, CVariant(23105));
        dialog->SetLine(2, CVariant(23106));
      }
      // Published once the texts are set and before Open blocks this thread, since
      // closeLauncherDialog can reach the dialog only through this pointer.
      g_launcherDialog = dialog;
      dialog->Open();
      // Cleared as soon as Open returns. The OK dialog is shared, and a pointer left here would
      // let a later closeLauncherDialog close a message that has nothing to do with the launcher.
      g_launcherDialog = nullptr;
    };
    external.closeLauncherDialog = [] {
      // Read once into a local, because the player's thread may set the pointer to null between
      // the test and the use.
      CGUIDialogOK* dialog = g_launcherDialog.load();
      if (dialog != nullptr && dialog->IsActive())
        dialog->Close(false, 0, true, true);
    };
  });
}

// The numeric and gamepad entries of the controls and the lock checks.
void WireInput()
{
  CServiceStore<GUIEditControlServices>::Update([](GUIEditControlServices& edit) {
    edit.showNumericNumber = [](std::string& text, const std::string& heading,
                                unsigned int autoCloseMs) {
      return CGUIDialogNumeric::ShowAndGetNumber(text, heading, autoCloseMs);
    };
    // These functions are stored without a wrapper, so their parameters have to fit the slots'
    // types; a changed signature in CGUIDialogNumeric shows up here as a compile error.
    edit.showNumericSeconds = CGUIDialogNumeric::ShowAndGetSeconds;
    edit.showNumericTime = CGUIDialogNumeric::ShowAndGetTime;
    edit.showNumericDate = CGUIDialogNumeric::ShowAndGetDate;
    edit.showNumericIPAddress = CGUIDialogNumeric::ShowAndGetIPAddress;
    edit.showNumericNewPassword = CGUIDialogNumeric::ShowAndVerifyNewPassword;
  });
  // WireMessages fills showOK of the same structure; this update adds the two password checks and
  // leaves that slot as it is.
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    password.verifyNumericPassword = [](std::string& stored, const std::string& heading) {
      return CGUIDialogNumeric::ShowAndVerifyPassword(stored, heading, 0);
    };
    password.verifyGamepadPassword = CGUIDialogGamepad::ShowAndVerifyPassword;
  });
}

// What the settings' browsers offer: the local, network and removable drives.
std::vector<CMediaSource> BrowseSources()
{
  // The list is built anew for each browse, so it offers the drives the media manager reports at
  // that moment. The three calls fill one vector, local drives first.
  CMediaManager& media = CMediaManager::GetInstance();
  std::vector<CMediaSource> sources;
  media.GetLocalDrives(sources);
  media.GetNetworkLocations(sources);
  media.GetRemovableDrives(sources);
  return sources;
}

std::string Localized(int id)
{
  // Labels arrive as int while the string lookup takes uint32_t; a negative id would wrap, -1
  // becoming 4294967295, so callers must pass real string ids.
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The menus and browsers through which the libraries below let the user
// choose.
void WireChoices()
{
  CServiceStore<ContextMenuServices>::Update([](ContextMenuServices& menus) {
    menus.showAndGetChoice = CGUIDialogContextMenu::ShowAndGetChoice;
  });
  // A source's menu offers the settings of the add-on it lists.
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.addonHasSettings = [](const std::string& addonId) {
      ADDON::AddonPtr addon;
      // The order of the two tests matters: addon is used only after GetAddon has succeeded, as it
      // starts out as a null pointer.
      return ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon) && addon->HasSettings();
    };
  });
  // "Play using...": the button ids are the labels' indexes.
  CServiceStore<PlayerSelectionServices>::Update([](PlayerSelectionServices& selection) {
    selection.showContextMenu = [](const std::vector<std::string>& labels) {
      CContextMenuButtons buttons;
      // The ids must stay equal to the positions, because the choice is returned as it is: for the
      // labels "A" and "B" the buttons are 0 and 1, and a result of 1 means "B".
      for (size_t i = 0; i < labels.size(); ++i)
        buttons.Add(static_cast<unsigned int>(i), labels[i]);
      return CGUIDialogContextMenu::ShowAndGetChoice(buttons);
    };
  });
  CServiceStore<MediaSettingsServices>::Update([](MediaSettingsServices& media) {
    media.browseForFile = [](const std::string& mask, int heading, std::string& path) {
      return CGUIDialogFileBrowser::ShowAndGetFile(BrowseSources(), mask, Localized(heading), path);
    };
    media.browseForFolder = [](int heading, std::string& path, bool writable) {
      return CGUIDialogFileBrowser::ShowAndGetDirectory(BrowseSources(), Localized(heading), path,
                                                        writable);
    };
  });
  CServiceStore<ScreenshotServices>::Update([](ScreenshotServices& screenshots) {
    screenshots.browseForPath = [](const std::string& settingId) {
      CSettings& settings = CSettings::Get();
      const CSetting* setting = settings.GetSetting(settingId);
      // An unknown setting id ends here, before its label is needed for the heading.
      if (setting == nullptr)
        return false;
      // The browser works on a copy of the current value, so cancelling leaves the setting
      // unchanged.
      std::string path = settings.GetString(settingId);
      if (!CGUIDialogFileBrowser::ShowAndGetDirectory(BrowseSources(),
                                                      Localized(setting->GetLabel()), path, true))
        return false;
      // Passes on whether the setting took the new path, so true means chosen and stored.
      return settings.SetString(settingId, path);
    };
  });
  CServiceStore<FileUtilsServices>::Update([](FileUtilsServices& files) {
    files.getMatchingSource = [](const std::string& type, const std::string& path,
                                 CMediaSource& source) {
      // A type without a source list gives null, which is answered like a path that matches no
      // source.
      const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
      if (sources == nullptr)
        return false;
      // GetMatchingSource needs this output, but the result is not used here.
      bool isSourceName = false;
      const int index = CUtil::GetMatchingSource(path, *sources, isSourceName);
      // Both ends are checked before the index is used: with three sources, 0 to 2 pass, while -1
      // and 3 are refused and source stays untouched.
      if (index < 0 || index >= static_cast<int>(sources->size()))
        return false;
      // Copied out, so the caller's source does not depend on the settings' list staying as it is.
      source = (*sources)[static_cast<std::size_t>(index)];
      return true;
    };
    // Collects the folders of locked sources over all five source types, in the order of the types
    // and then of each list. An empty result means that nothing is locked.
    files.getLockedSourcePaths = [] {
      std::vector<std::string> paths;
      for (const char* type : {"programs", "files", "video", "music", "pictures"})
      {
        const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
        if (sources == nullptr)
          continue;
        for (const CMediaSource& source : *sources)
        {
          // Just the locked state counts; a source in any other lock state, including one without
          // a lock, adds no path.
          if (source.hasLock != CMediaSource::LockStateLocked)
            continue;
          // A source can stand for several folders, so its own path and all its member paths are
          // added. Duplicates are not removed, which matters to a caller that counts the entries.
          paths.push_back(source.path);
          paths.insert(paths.end(), source.paths.begin(), source.paths.end());
        }
      }
      return paths;
    };
  });
}

} // namespace

// Has to run before the libraries use their slots, as an unfilled one gives only its empty answer.
// The order of the groups below is free: no slot is assigned by two of them, and none of the
// dialogs is looked up during the wiring.
void WireDialogs()
{
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.isNetworkConnected = [] {
      const auto network = NETWORK::GetNetwork();
      // The missing network object is tested first, both to give the answer true and to keep the
      // call after it from going through a null pointer. Once the object exists, the answer is
      // whether it finds a connected interface.
      return !network || network->GetFirstConnectedInterface() != nullptr;
    };
  });
  WireChoices();
  WireInput();
  WireQuestions();
  WireMessages();
  WireProgress();
  WireToastsAndSelection();
  WireLauncherDialog();
}
