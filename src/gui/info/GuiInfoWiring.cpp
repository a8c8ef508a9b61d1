/*
 * Connects four service stores to their answers by filling slots with small functions: the GUI's
 * info calls, the messenger's payload handling, the library's node conditions and the video
 * database's flags. No slot keeps a manager pointer; those that need the manager ask
 * GetCreatedInstance at the time of the call, so the wiring may run before the manager is made.
 * Until then queries give a neutral answer and notifications are dropped. For the library's
 * conditions that neutral answer is true, elsewhere it is false, 0 or empty.
 */
#include "gui/info/GuiInfoWiring.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "filesystem/library/LibraryServices.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "video/database/VideoDatabaseServices.h"

// The info manager answers once the application has made it (its messenger
// receiver is registered in Create); before that every info is unknown.
void WireGuiInfo()
{
  CServiceStore<GUIInfoManagerServices>::Update([](GUIInfoManagerServices& info) {
    // The result is a null InfoPtr while there is no manager, so a caller has to test it before
    // use.
    info.registerCondition = [](const std::string& expression, int context) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->Register(expression, context) : INFO::InfoPtr();
    };
    info.evaluateBool = [](const std::string& expression, int context, const CGUIListItem* item) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->EvaluateBool(expression, context, item);
    };
    // Without a manager the result is empty and fallback is not written, so the caller's string
    // keeps what it held. The image and item variants below follow the same rule.
    info.getLabel = [](int id, int context, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetLabel(id, context, fallback) : std::string();
    };
    info.getImage = [](int id, int context, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetImage(id, context, fallback) : std::string();
    };
    info.getItemLabel = [](const CFileItem& item, int id, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetItemLabel(item, id, fallback) : std::string();
    };
    info.getItemImage = [](const CFileItem& item, int id, std::string* fallback) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->GetItemImage(item, id, fallback) : std::string();
    };
    info.translateString = [](const std::string& text) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateString(text) : 0;
    };
    // Without a manager the id is 0 and listItemDependent keeps the caller's value, so it has to
    // be initialised before the call.
    info.translateSingleString = [](const std::string& text, bool& listItemDependent) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateSingleString(text, listItemDependent) : 0;
    };
    info.translateSkinVariableString = [](const std::string& name, int context) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr ? manager->TranslateSkinVariableString(name, context) : 0;
    };
    // registerSkinVariable is the skin record's (WireApplication).
    info.resetCache = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->ResetCache();
    };
    // False, "nothing changed", is also the answer without a manager.
    info.conditionsChangedValues = [](const std::map<INFO::InfoPtr, bool>& conditions) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->ConditionsChangedValues(conditions);
    };
    // The && skips GetInt when there is no manager, so value stays as the caller set it and false
    // says not to use it.
    info.getInt = [](int& value, int id, int context, const CGUIListItem* item) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager != nullptr && manager->GetInt(value, id, context, item);
    };
    // An id given before the manager exists is lost; nothing queues it for later. The same holds
    // for the other notifications below.
    info.storeNextWindowId = [](int window) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->StoreNextWindowId(window);
    };
    info.storePreviousWindowId = [](int window) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->StorePreviousWindowId(window);
    };
    info.updateAVInfo = [] {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->UpdateAVInfo();
    };
    info.setContainerMoving = [](int control, int value) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->SetContainerMoving(control, value);
    };
  });

  // The messenger carries copies of GUI messages; a message that never
  // reached its receiver leaves the payload its receiver owns: a GUI message
  // or action, or the info manager's current item.
  CServiceStore<MIVO::MESSAGING::MessengerServices>::Update(
      [](MIVO::MESSAGING::MessengerServices& messenger) {
        // The copy lives on the heap and passes to the caller as a bare pointer, which no longer
        // knows its type. Whoever frees it has to cast it back to CGUIMessage, as discardPayload
        // does.
        messenger.copyGuiMessage = [](const CGUIMessage& message) -> void* {
          return new CGUIMessage(message);
        };
        // The message id alone tells the payload's type. Deleting through a void pointer is
        // undefined, so each cast must name the type the payload was stored as. A new message that
        // owns its payload needs a branch here, or the payload leaks when the message is dropped.
        // Other ids are left untouched, and a null payload is harmless to delete.
        messenger.discardPayload = [](const MIVO::MESSAGING::AppMessage& message) {
          if (message.dwMessage == MIVO::MESSAGING::AppMsgGuiMessage)
            delete static_cast<CGUIMessage*>(message.lpVoid);
          else if (message.dwMessage == MIVO::MESSAGING::AppMsgGuiAction)
            delete static_cast<CAction*>(message.lpVoid);
          else if (message.dwMessage == AppMsgUpdateCurrentItem)
            delete static_cast<CFileItem*>(message.lpVoid);
        };
      });
  // A library node shows while its condition holds; before the info manager
  // exists every condition holds, as without it.
  CServiceStore<LibraryServices>::Update([](LibraryServices& library) {
    // The null test is the reverse of evaluateBool's: a missing manager gives true. The condition
    // is judged with context 0 and without a list item.
    library.evaluateCondition = [](const std::string& condition) {
      CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance();
      return manager == nullptr || manager->EvaluateBool(condition, 0, nullptr);
    };
  });

  // The video database tells what it holds after each change, from its
  // caller's thread; the manager keeps the answers for the skin.
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& database) {
    // SetLibraryFlag has to cope with calls from outside the GUI thread. A flag told before the
    // manager exists is not repeated by this slot.
    database.setLibraryFlag = [](int flag, bool value) {
      if (CGUIInfoManager* manager = CGUIInfoManager::GetCreatedInstance())
        manager->SetLibraryFlag(flag, value);
    };
  });
}
