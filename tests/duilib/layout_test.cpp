// Layout figures of the test skin at 100 % and 150 %, hidden controls,
// automatic text height and hit testing by point.
#include <gtest/gtest.h>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;

namespace {

class LayoutTest : public ::testing::Test {
 protected:
  // The skin folder is set before the builder looks for the file. The scale is set before the tree
  // is built, so every figure is read in at that scale. UpdateLayout fills the positions that Pos
  // reads.
  void Build(int scale) {
    uikit_test::UseSkinFolder();
    pm.SetScale(scale);
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create(L"test_window.xml", nullptr, &pm)));
    pm.UpdateLayout();
  }
  RECT Pos(const wchar_t* name) { return pm.FindControl(name)->GetPos(); }
  CPaintManagerUI pm;
};

::testing::AssertionResult RectIs(const RECT& rc, LONG l, LONG t, LONG r, LONG b) {
  // Compares all four edges and, on a mismatch, prints the whole got and want rectangles.
  if (rc.left == l && rc.top == t && rc.right == r && rc.bottom == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << rc.left << "," << rc.top << "," << rc.right << ","
                                       << rc.bottom << " want " << l << "," << t << "," << r << "," << b;
}

TEST_F(LayoutTest, StacksFixedAndSharedSizesAt100Percent) {
  Build(100);
  struct Case {
    const wchar_t* name;
    LONG l, t, r, b;
  } cases[] = {
      {L"root", 0, 0, 300, 200},       {L"caption", 0, 0, 300, 30},        // fixed height row
      {L"title", 8, 0, 128, 30},       {L"caption_gap", 128, 0, 270, 30},  // padding, shared rest
      {L"btn_close", 270, 0, 300, 30}, {L"body", 0, 30, 300, 200},         // rest of the column
      {L"edit", 10, 40, 290, 64},      {L"options", 10, 69, 290, 89},      // inset and child padding
      {L"check", 10, 69, 30, 89},      {L"opt_a", 40, 69, 60, 89},
      {L"opt_b", 70, 69, 90, 89},      {L"btn_off", 100, 69, 140, 89},
      {L"progress", 10, 94, 290, 104}, {L"badge", 250, 170, 290, 190},  // float: pos in its parent
  };
  // The figures depend on one another. Edit starts at 10,40 because body starts at y 30 with an
  // inset of 10. Options starts at 69, which is edit's bottom 64 plus a 5 pixel child padding.
  // Opt_a starts at 40, which is check's right edge 30 plus 10.
  for (const Case& c : cases) EXPECT_TRUE(RectIs(Pos(c.name), c.l, c.t, c.r, c.b)) << c.name;
  // The two controls without a height share what is left of the column.
  const RECT info = Pos(L"info");
  const RECT list = Pos(L"list");
  const RECT filler = Pos(L"filler");
  // Children of the column sit 5 pixels apart. Filler ends at 190, which is body's bottom 200 less
  // its inset of 10.
  EXPECT_EQ(info.bottom + 5, list.top);
  EXPECT_EQ(190, filler.bottom);
  // The leftover height may be odd, so the two shares may differ by one pixel.
  EXPECT_LE(std::abs((list.bottom - list.top) - (filler.bottom - filler.top)), 1);
  // The relative position counts from the parent's top-left corner: options starts at 10,69, so
  // 40,69,60,89 becomes 30,0,50,20.
  const RECT relative = pm.FindControl(L"opt_a")->GetRelativePos();
  EXPECT_TRUE(RectIs(relative, 30, 0, 50, 20));
}

TEST_F(LayoutTest, ScalesFiguresWithTheDpi) {
  Build(150);
  // Each figure is multiplied by 1.5: 300 by 30 becomes 450 by 45, 270 becomes 405, and the
  // badge's 250,170,290,190 becomes 375,255,435,285.
  EXPECT_TRUE(RectIs(Pos(L"caption"), 0, 0, 450, 45));
  EXPECT_TRUE(RectIs(Pos(L"btn_close"), 405, 0, 450, 45));
  EXPECT_TRUE(RectIs(Pos(L"badge"), 375, 255, 435, 285));
  EXPECT_EQ(45, pm.GetCaptionRect().bottom);
  EXPECT_EQ(450, pm.GetInitSize().cx);
  CControlUI* close = pm.FindControl(L"btn_close");
  EXPECT_EQ(45, close->GetFixedWidth());  // getters in device pixels
  close->SetFixedWidth(40);               // setters in 100 % units
  EXPECT_EQ(60, close->GetFixedWidth());
  close->SetPadding(RECT{4, 0, 0, 0});
  EXPECT_EQ(6, close->GetPadding().left);
  EXPECT_EQ(40, pm.GetDPIObj()->ScaleBack(60));
  // The scale is the DPI times 100 over 96: 96 gives 100 and 144 gives 150.
  pm.SetDPI(96);
  EXPECT_EQ(100, pm.GetDPIObj()->GetScale());
  pm.SetDPI(144);
  EXPECT_EQ(150, pm.GetDPIObj()->GetScale());
}

// Code that reads a figure in device pixels and sets it back in 100 % units
// (a progress marker moved on every tick) must not drift.
TEST(DpiTest, ScalingUpAndBackGivesTheFigureAgain) {
  for (int scale : {100, 125, 150, 175, 200, 250}) {
    CDPI dpi;
    dpi.SetScale(scale);
    // Values below zero are checked too. ASSERT stops at the first value that drifts, and its
    // message names the scale and the value.
    for (int value = -50; value <= 1000; ++value) {
      ASSERT_EQ(value, dpi.ScaleBack(dpi.Scale(value))) << scale << "% " << value;
    }
  }
}

TEST(FloatLayoutTest, AFloatEndingAtItsParentsEdgeEndsThereAtEveryScale) {
  for (int scale : {100, 125, 150, 175, 200}) {
    SCOPED_TRACE(scale);
    CPaintManagerUI pm;
    pm.SetScale(scale);
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.CreateFromXml(
        "<Window size='462,652'><Container><Control name='page' float='true' pos='0,290,462,652'/>"
        "</Container></Window>",
        nullptr, &pm)));
    pm.UpdateLayout();
    // The float's right and bottom are compared with the window's own scaled size, so both edges
    // must come out equal however each of them is rounded.
    const RECT page = pm.FindControl(L"page")->GetPos();
    EXPECT_EQ(pm.GetDPIObj()->Scale(290), page.top);
    EXPECT_EQ(pm.GetInitSize().cx, page.right);
    EXPECT_EQ(pm.GetInitSize().cy, page.bottom);
  }
}

TEST_F(LayoutTest, HiddenControlsGiveTheirRoomAway) {
  Build(100);
  const LONG fillerHeight = Pos(L"filler").bottom - Pos(L"filler").top;
  const LONG listHeight = Pos(L"list").bottom - Pos(L"list").top;
  pm.FindControl(L"list")->SetVisible(false);
  pm.FindControl(L"title")->SetVisible(false);
  pm.UpdateLayout();
  // Hiding list frees its height and the 5 pixel gap in front of it. All of that goes to filler,
  // the only control left without a height.
  EXPECT_EQ(fillerHeight + listHeight + 5, Pos(L"filler").bottom - Pos(L"filler").top);
  // Hiding title also drops its 8 pixel padding, so caption_gap now starts at 0 instead of 128.
  EXPECT_TRUE(RectIs(Pos(L"caption_gap"), 0, 0, 270, 30));
}

TEST_F(LayoutTest, TextHeightFollowsItsText) {
  Build(100);
  auto* info = dynamic_cast<CTextUI*>(pm.FindControl(L"info"));
  info->SetText(L"one line");
  pm.UpdateLayout();
  const LONG oneLine = info->GetHeight();
  EXPECT_GT(oneLine, 8);
  info->SetText(
      L"many words that cannot fit on one line of two hundred and eighty pixels at twelve "
      L"pixels a letter, so they wrap onto several lines");
  pm.UpdateLayout();
  // Wrapped text takes at least two lines. List stays 5 pixels below it, so the column was laid
  // out again around the new height.
  EXPECT_GE(info->GetHeight(), 2 * oneLine);
  EXPECT_EQ(info->GetPos().bottom + 5, Pos(L"list").top);
}

TEST_F(LayoutTest, FindsTheDeepestVisibleControlAtAPoint) {
  Build(100);
  struct Case {
    int x, y;
    const wchar_t* name;
  } cases[] = {
      {285, 15, L"btn_close"}, {150, 15, L"caption_gap"}, {20, 15, L"title"},
      {5, 15, L"caption"},     {5, 100, L"body"},         {270, 180, L"badge"},  // float above body
      {50, 99, L"progress"},
  };
  for (const Case& c : cases) {
    // The deepest visible control at the point wins. 285,15 lies in caption and in btn_close and
    // gives btn_close. 50,99 lies in body and in progress (94 to 104) and gives progress.
    CControlUI* found = pm.FindControl(POINT{c.x, c.y});
    ASSERT_NE(nullptr, found) << c.x << "," << c.y;
    EXPECT_EQ(c.name, found->GetName()) << c.x << "," << c.y;
  }
  pm.FindControl(L"badge")->SetVisible(false);
  // With badge hidden, the same point falls to the control that lies under it.
  EXPECT_EQ(L"filler", pm.FindControl(POINT{270, 180})->GetName());
  pm.FindControl(L"caption")->SetVisible(false);
  EXPECT_NE(L"btn_close", pm.FindControl(POINT{285, 15})->GetName());
  // x 400 is outside the 300 pixel wide root, so no control is found.
  EXPECT_EQ(nullptr, pm.FindControl(POINT{400, 15}));
}

}  // namespace
