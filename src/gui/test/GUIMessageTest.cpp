/*
 * Checks how CGUIMessage behaves as a value: reads of string parameters and labels fall back to an
 * empty string, copies carry every field, and the item is shared by pointer rather than cloned.
 * Each test builds its own messages, and the label test also swaps in a string lookup through
 * scoped services.
 */
#include "gui/lib/GUIMessage.h"

#include "core/LocalizedStringServices.h"
#include "items/FileItem.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

TEST(GUIMessage, StringParametersNeverFail)
{
  CGUIMessage message(GuiMsgExecute, 1, 2);
  EXPECT_EQ(0u, message.GetNumStringParams());
  EXPECT_EQ("", message.GetStringParam());
  EXPECT_EQ("", message.GetStringParam(7));

  // An empty string counts as no parameter, so the list stays empty instead of gaining one blank
  // entry.
  message.SetStringParam("");
  EXPECT_EQ(0u, message.GetNumStringParams());

  message.SetStringParams({"a", "b"});
  // Replaces the whole list: two entries become one, and index 1 then reads as empty.
  message.SetStringParam("only");
  EXPECT_EQ(1u, message.GetNumStringParams());
  EXPECT_EQ("only", message.GetStringParam(0));
  EXPECT_EQ("", message.GetStringParam(1));
  message.SetStringParam("");
  EXPECT_EQ(0u, message.GetNumStringParams());
}

TEST(GUIMessage, CopiesShareTheItemAndKeepEveryField)
{
  auto item = std::make_shared<CFileItem>();
  int payload = 0;
  CGUIMessage message(GuiMsgUpdateItem, 3, 4, 5, 6, item);
  message.SetPointer(&payload);
  message.SetLabel("label");
  message.SetStringParams({"x", "y"});

  CGUIMessage copy(message);
  CGUIMessage assigned(GuiMsgWindowInit, 0, 0);
  assigned = message;
  for (const CGUIMessage* m : {&copy, &assigned})
  {
    EXPECT_EQ(GuiMsgUpdateItem, m->GetMessage());
    EXPECT_EQ(3, m->GetSenderId());
    EXPECT_EQ(4, m->GetControlId());
    EXPECT_EQ(5, m->GetParam1());
    EXPECT_EQ(6, m->GetParam2());
    EXPECT_EQ(&payload, m->GetPointer());
    EXPECT_EQ("label", m->GetLabel());
    EXPECT_EQ("y", m->GetStringParam(1));
    EXPECT_EQ(item, m->GetItem());
  }
  // Four owners: the local item, message, copy and assigned.
  EXPECT_EQ(4, item.use_count());

  // Self-assignment must not release the item or wipe the label before they are copied back.
  CGUIMessage& self = assigned;
  assigned = self;
  EXPECT_EQ(item, assigned.GetItem());
  EXPECT_EQ("label", assigned.GetLabel());
}

TEST(GUIMessage, LabelsByStringId)
{
  CGUIMessage message(GuiMsgLabelSet, 0, 0);
  message.SetLabel("before");
  message.SetLabel(100);
  EXPECT_EQ("", message.GetLabel()); // no table: no text

  LocalizedStringServices strings;
  strings.getLocalizedString = [](uint32_t id) {
    return id == 100 ? std::string("Apple") : std::string();
  };
  testsupport::CScopedServices<LocalizedStringServices> scoped(std::move(strings));
  message.SetLabel(100);
  EXPECT_EQ("Apple", message.GetLabel());
  message.SetLabel(101);
  EXPECT_EQ("", message.GetLabel());
}

} // namespace
