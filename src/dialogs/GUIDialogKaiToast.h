#pragma once

#include "gui/engine/GUIDialog.h"

#include <string>

// Short notifications any thread queues; the modeless dialog (window 10107)
// shows them one after another and closes after the last one's display
// time. The application's frame step takes them on the GUI thread.
class CGUIDialogKaiToast : public CGUIDialog
{
public:
  enum eMessageType
  {
    Default = 0,
    Info,
    Warning,
    Error
  };

  struct Notification
  {
    std::string caption;
    std::string description;
    std::string imagefile;
    int eType = Default;
    unsigned int displayTime = 5000;
    unsigned int messageTime = 1000;
    bool withSound = true;
  };

  static constexpr unsigned int MinDisplayTime = 1500;

  CGUIDialogKaiToast();
  ~CGUIDialogKaiToast() override;

  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

  // Any thread.
  static void QueueNotification(const std::string& imageFile, int type, const std::string& caption,
                                const std::string& description, unsigned int displayTime = 5000,
                                bool withSound = true, unsigned int messageTime = 1000);
  static void QueueNotification(int type, const std::string& caption,
                                const std::string& description, unsigned int displayTime = 5000,
                                bool withSound = true, unsigned int messageTime = 1000);
  static void QueueNotification(const std::string& caption, const std::string& description);

  // GUI thread, under the GUI lock: puts the next due toast into the dialog;
  // false when none was due.
  bool DoWork();
  // The application's per-frame pass: takes a due toast and opens the dialog
  // when it is not open.
  static void ProcessToasts();

  static std::string DefaultIcon(int type);

private:
  unsigned int m_timer = 0;
  unsigned int m_toastDisplayTime = 0;
  unsigned int m_toastMessageTime = 0;
};
