// Notifications: order of notifiers, "selectchanged" only on a change (also
// from code), option groups, "textchanged" from SetText, "itemselect", and
// handlers that change the tree or the text while being notified.
#include <gtest/gtest.h>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;
using uikit_test::Recorder;

namespace {

class NotifyTest : public ::testing::Test {
 protected:
  // The notifiers are added after the tree is built, first before second. Both write to one
  // journal, so it records the order across the two of them.
  void SetUp() override {
    uikit_test::UseSkinFolder();
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(L"test_window.xml", nullptr, &pm)));
    first.tag = L"first";
    second.tag = L"second";
    first.journal = second.journal = &journal;
    pm.AddNotifier(&first);
    pm.AddNotifier(&second);
  }
  template <typename T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(pm.FindControl(name));
  }
  CPaintManagerUI pm;
  Recorder first, second;
  std::vector<std::wstring> journal;
};

TEST_F(NotifyTest, EveryNotifierHearsEveryEventInRegistrationOrder) {
  // A second AddNotifier of the same object returns false and adds nothing; otherwise every entry
  // below would appear twice.
  EXPECT_FALSE(pm.AddNotifier(&first));  // no double registration
  Find<COptionUI>(L"check")->Selected(true);
  Find<CEditUI>(L"edit")->SetText(L"1");
  // Each event reaches every notifier before the next event starts. Entries read as
  // tag:type:sender.
  const std::vector<std::wstring> expected = {L"first:selectchanged:check", L"second:selectchanged:check",
                                              L"first:textchanged:edit", L"second:textchanged:edit"};
  EXPECT_EQ(expected, journal);
}

TEST_F(NotifyTest, SelectChangedOnlyOnARealChange) {
  auto* check = Find<COptionUI>(L"check");
  check->Selected(true);
  check->Selected(true);
  check->Selected(false, false);  // changed, but without its event
  check->Selected(false);
  check->Selected(true);
  // Trace: true is a change (note 1); true again is no change; false with false changes the state
  // without a note; false again is no change; true is a change (note 2).
  ASSERT_EQ(2u, first.notes.size());
  EXPECT_TRUE(check->IsSelected());
}

TEST_F(NotifyTest, SelectingAGroupMemberUnselectsTheOthers) {
  auto* a = Find<COptionUI>(L"opt_a");
  auto* b = Find<COptionUI>(L"opt_b");
  b->Selected(true);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  // Opt_a was selected when the skin was built. Its unselecting is reported before opt_b's own
  // change.
  const std::vector<std::wstring> expected = {L"first:selectchanged:opt_a", L"second:selectchanged:opt_a",
                                              L"first:selectchanged:opt_b", L"second:selectchanged:opt_b"};
  EXPECT_EQ(expected, journal);
  a->Selected(true, false);
  EXPECT_FALSE(b->IsSelected());
  // Passing false silences the member that gets unselected as well: b changes state, yet the
  // journal stays at four.
  EXPECT_EQ(4u, journal.size());
  EXPECT_FALSE(Find<COptionUI>(L"check")->IsSelected());  // another group is untouched
}

TEST_F(NotifyTest, SetTextOfAnEditReportsTextChangedOncePerChange) {
  auto* edit = Find<CEditUI>(L"edit");
  edit->SetText(L"abc");
  edit->SetText(L"abc");
  edit->SetText(L"");
  // "abc" is a change, the repeat is not, and the empty text is a change again, which makes two
  // notes.
  ASSERT_EQ(2u, first.notes.size());
  EXPECT_EQ(L"textchanged", first.notes[0].type);
  Find<CLabelUI>(L"title")->SetText(L"labels stay quiet");
  // SetText on a label sends no textchanged.
  EXPECT_EQ(2u, first.notes.size());
}

TEST_F(NotifyTest, AHandlerMaySetTheTextAgainWhileNotified) {
  auto* edit = Find<CEditUI>(L"edit");
  first.hook = [edit](TNotifyUI& msg) {
    std::wstring digits;
    for (wchar_t c : edit->GetText()) {
      if (c >= L'0' && c <= L'9') digits += c;
    }
    // The hook reads the edit, not the message. At the outer event the text is a5b, so the hook
    // sets 5, which notifies again. The inner call finds only digits and stops, so the recursion
    // ends.
    if (msg.sType == L"textchanged" && digits != edit->GetText()) edit->SetText(digits);
  };
  edit->SetText(L"a5b");
  EXPECT_EQ(L"5", edit->GetText());
  // The inner change was reported to both notifiers; the outer one continued.
  EXPECT_EQ(2u, first.notes.size());
  EXPECT_EQ(2u, second.notes.size());
}

TEST_F(NotifyTest, AHandlerMayRemoveRowsTheSenderAndNotifiers) {
  auto* list = Find<CListUI>(L"list");
  CDialogBuilder builder;
  // Three rows are built straight into the list as items 0 to 2.
  for (int i = 0; i < 3; ++i) ASSERT_NE(nullptr, builder.Create(L"list_row.xml", nullptr, &pm, list));
  first.hook = [&](TNotifyUI& msg) {
    if (msg.sType != L"itemselect") return;
    list->RemoveAll();
    pm.RemoveNotifier(&second);
  };
  EXPECT_TRUE(list->SelectItem(1));
  ASSERT_EQ(1u, first.notes.size());
  EXPECT_EQ(L"itemselect", first.notes[0].type);
  // wParam holds the new row and lParam the previous one, which is -1 because nothing was selected
  // before.
  EXPECT_EQ(1u, first.notes[0].wParam);
  EXPECT_EQ(-1, first.notes[0].lParam);
  EXPECT_TRUE(second.notes.empty());  // removed before its turn
  EXPECT_EQ(0, list->GetCount());
  // RemoveAll also cleared the selection, and selecting in an empty list fails.
  EXPECT_EQ(-1, list->GetCurSel());
  EXPECT_FALSE(list->SelectItem(0));
}

TEST_F(NotifyTest, ListSelectionReportsTheRowAndThePreviousOne) {
  auto* list = Find<CListUI>(L"list");
  CDialogBuilder builder;
  for (int i = 0; i < 3; ++i) builder.Create(L"list_row.xml", nullptr, &pm, list);
  list->SelectItem(2);
  list->SelectItem(2);
  list->SelectItem(0);
  ASSERT_EQ(2u, first.notes.size());
  EXPECT_EQ(0u, first.notes[1].wParam);
  // Trace: SelectItem(2) notes 2 over -1, repeating 2 notes nothing, and SelectItem(0) notes 0
  // over 2.
  EXPECT_EQ(2, first.notes[1].lParam);
  list->Remove(list->GetItemAt(0));
  // Removing the selected row leaves nothing selected.
  EXPECT_EQ(-1, list->GetCurSel());
  list->SelectItem(1);
  list->Remove(list->GetItemAt(0));
  EXPECT_EQ(0, list->GetCurSel());  // the selected row moved up
}

TEST_F(NotifyTest, AHandlerMayReplaceTheWholeTree) {
  auto* check = Find<COptionUI>(L"check");
  first.hook = [&](TNotifyUI&) {
    CDialogBuilder builder;
    // The first notifier attaches a new tree from inside its hook, and dispatch still goes on to
    // second.
    pm.AttachDialog(builder.CreateFromXml("<VerticalLayout name='fresh'/>"));
  };
  check->Selected(true);
  EXPECT_EQ(L"fresh", pm.GetRoot()->GetName());
  EXPECT_EQ(1u, second.notes.size());
  EXPECT_EQ(L"check", second.notes[0].sender);  // the old sender lived until dispatch ended
}

}  // namespace
