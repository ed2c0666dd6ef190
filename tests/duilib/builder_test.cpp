// XML skin files to control trees: classes, names, attributes, the Window
// element's figures and fonts, and what happens with bad input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

using namespace DuiLib;

namespace {

// Before each test the fixture builds test_window.xml with pm and attaches the root to it, so
// later tests look controls up by name through pm.
class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikit_test::UseSkinFolder();
    CDialogBuilder builder;
    root = builder.Create(L"test_window.xml", nullptr, &pm);
    ASSERT_NE(nullptr, root);
    pm.AttachDialog(root);
  }
  CPaintManagerUI pm;
  CControlUI* root = nullptr;
};

// Each named control in the skin must exist and report the class its element maps to. Both
// caption_gap and badge are plain ControlUI.
TEST_F(BuilderTest, BuildsEveryControlWithItsClass) {
  struct Case {
    const wchar_t* name;
    const wchar_t* cls;
  } cases[] = {
      {L"root", L"VerticalLayoutUI"}, {L"caption", L"HorizontalLayoutUI"}, {L"title", L"LabelUI"},
      {L"caption_gap", L"ControlUI"}, {L"btn_close", L"ButtonUI"},         {L"edit", L"EditUI"},
      {L"check", L"OptionUI"},        {L"progress", L"ProgressUI"},        {L"info", L"TextUI"},
      {L"list", L"ListUI"},           {L"head", L"CircleImgUI"},           {L"badge", L"ControlUI"},
  };
  for (const Case& c : cases) {
    CControlUI* control = pm.FindControl(c.name);
    ASSERT_NE(nullptr, control) << c.name;
    EXPECT_STREQ(c.cls, control->GetClass()) << c.name;
  }
  EXPECT_EQ(root, pm.GetRoot());
  // Nesting follows the XML: the close button's parent is the caption layout.
  EXPECT_EQ(pm.FindControl(L"caption"), pm.FindControl(L"btn_close")->GetParent());
  EXPECT_EQ(nullptr, pm.FindControl(L"no_such_control"));
}

// FindControlAs gives a control only when the name exists and the control is of the asked class. A
// wrong class, a missing name or a null manager each give nullptr.
TEST_F(BuilderTest, FindsControlsAsTheirClassAndShowsOnlyThoseThatExist) {
  EXPECT_EQ(pm.FindControl(L"btn_close"), FindControlAs<CButtonUI>(pm, L"btn_close"));
  EXPECT_EQ(nullptr, FindControlAs<CEditUI>(pm, L"btn_close")) << "a control of another class";
  EXPECT_EQ(nullptr, FindControlAs<CButtonUI>(pm, L"no_such_control"));
  EXPECT_EQ(nullptr, FindControlAs<CButtonUI>(static_cast<const CPaintManagerUI*>(nullptr), L"btn_close"));

  // A null control is accepted and ignored, so callers need not check what FindControl returned.
  SetControlVisible(nullptr, true);  // a control the skin lacks: nothing happens
  SetControlVisible(pm.FindControl(L"title"), false);
  EXPECT_FALSE(pm.FindControl(L"title")->IsVisible());
}

// Each value below is read back from the attribute the skin gave that control.
TEST_F(BuilderTest, AppliesAttributes) {
  EXPECT_EQ(L"下载器 Test", pm.FindControl(L"title")->GetText());
  EXPECT_EQ(0xFFFFFFFFu, pm.FindControl(L"title")->GetTextColor());
  EXPECT_EQ(1, pm.FindControl(L"title")->GetFont());
  EXPECT_EQ(0xFF2040A0u, pm.FindControl(L"caption")->GetBkColor());
  EXPECT_EQ(L"关闭", pm.FindControl(L"btn_close")->GetToolTip());
  EXPECT_EQ(30, pm.FindControl(L"btn_close")->GetFixedWidth());
  EXPECT_EQ(8, pm.FindControl(L"title")->GetPadding().left);
  // The progress and option values live on subclasses, so the test casts down and checks that the
  // cast worked before using it.
  auto* progress = dynamic_cast<CProgressUI*>(pm.FindControl(L"progress"));
  ASSERT_NE(nullptr, progress);
  EXPECT_EQ(50, progress->GetValue());
  EXPECT_EQ(100, progress->GetMaxValue());
  EXPECT_TRUE(dynamic_cast<COptionUI*>(pm.FindControl(L"opt_a"))->IsSelected());
  EXPECT_FALSE(dynamic_cast<COptionUI*>(pm.FindControl(L"opt_b"))->IsSelected());
  EXPECT_FALSE(pm.FindControl(L"btn_off")->IsEnabled());
  EXPECT_TRUE(dynamic_cast<CLabelUI*>(pm.FindControl(L"info"))->IsAutoCalcHeight());
  CControlUI* badge = pm.FindControl(L"badge");
  EXPECT_TRUE(badge->IsFloat());
  EXPECT_EQ(250, badge->GetFloatPos().left);
  EXPECT_EQ(40, badge->GetFixedWidth());
  EXPECT_EQ(L"img/yellow.png", badge->GetBkImage());
}

// The Window element sets the manager's caption area, round corners, initial size and font table,
// not the properties of any one control.
TEST_F(BuilderTest, WindowElementGivesCaptionCornersSizeAndFonts) {
  EXPECT_EQ(30, pm.GetCaptionRect().bottom);
  EXPECT_EQ(270, pm.GetCaptionRect().right);
  EXPECT_EQ(6, pm.GetRoundCorner().cx);
  EXPECT_EQ(300, pm.GetInitSize().cx);
  EXPECT_EQ(200, pm.GetInitSize().cy);
  // GetObjectW copies each font handle's LOGFONT out so its height, weight and face can be
  // checked. Index -1 asks for the default font.
  LOGFONTW big = {}, normal = {};
  ::GetObjectW(pm.GetFont(1), sizeof(big), &big);
  ::GetObjectW(pm.GetFont(-1), sizeof(normal), &normal);
  EXPECT_EQ(-16, big.lfHeight);
  EXPECT_EQ(FW_BOLD, big.lfWeight);
  EXPECT_EQ(-12, normal.lfHeight);  // the skin's default font
  EXPECT_STREQ(L"WenQuanYi Micro Hei", normal.lfFaceName);
}

// Attribute names match in any case ("VISIBLE"). A colour of eight hex digits keeps its alpha, one
// of six gains alpha FF, and anything else gives 0.
TEST_F(BuilderTest, SetAttributeChangesFiguresAtRunTime) {
  CControlUI* badge = pm.FindControl(L"badge");
  badge->SetAttribute(L"height", L"652");
  EXPECT_EQ(652, badge->GetFixedHeight());
  badge->SetAttribute(L"VISIBLE", L"false");
  EXPECT_FALSE(badge->IsVisible());
  badge->SetAttribute(L"bkcolor", L"#80112233");
  EXPECT_EQ(0x80112233u, badge->GetBkColor());
  badge->SetAttribute(L"bkcolor", L"#112233");
  EXPECT_EQ(0xFF112233u, badge->GetBkColor());
  badge->SetAttribute(L"bkcolor", L"red");  // not a colour: transparent
  EXPECT_EQ(0u, badge->GetBkColor());
}

// A control type that the builder does not know on its own; only the factory below creates it.
class CustomControl : public CControlUI {
 public:
  LPCTSTR GetClass() const override { return L"CustomUI"; }
};

class CustomFactory : public IDialogBuilderCallback {
 public:
  // The builder calls this for element names it does not know. The name comparison ignores case,
  // and nullptr tells the builder to skip the element.
  CControlUI* CreateControl(LPCTSTR cls) override {
    return _wcsicmp(cls, L"Custom") == 0 ? new CustomControl : nullptr;
  }
};

// Element and attribute names match in any case. Gizmo is known to neither the builder nor the
// factory, so it is dropped and the layout keeps two children.
TEST(BuilderInputTest, NamesAreCaseInsensitiveAndUnknownElementsAreSkipped) {
  CDialogBuilder builder;
  CustomFactory factory;
  // Built without a manager, the tree belongs to the test, and unique_ptr frees it.
  std::unique_ptr<CControlUI> root(
      builder.CreateFromXml("<VERTICALLAYOUT Name='v'><label NAME='l' TEXT='x'/><Gizmo "
                            "name='g'/><custom name='c'/></VERTICALLAYOUT>",
                            &factory));
  ASSERT_NE(nullptr, root);
  auto* layout = dynamic_cast<CContainerUI*>(root.get());
  ASSERT_NE(nullptr, layout);
  EXPECT_EQ(L"v", layout->GetName());
  ASSERT_EQ(2, layout->GetCount());
  EXPECT_EQ(L"x", layout->GetItemAt(0)->GetText());
  EXPECT_STREQ(L"CustomUI", layout->GetItemAt(1)->GetClass());
  EXPECT_EQ(nullptr, layout->FindSubControl(L"g"));
}

// "%[ID]" in text or tooltip is the language text under ID; nothing else
// is looked up.
TEST(BuilderInputTest, TextAndTooltipReferencesComeFromTheLanguageTable) {
  // The language table is shared by the whole process, so it is cleared before and after this test
  // to keep it from leaking into others.
  CLanguageTable::Clear();
  ASSERT_TRUE(CLanguageTable::LoadXml(
      "<L><Text id='TXT_GO' value='Install now'/><Text id='TIP_GO' value='Starts'/></L>"));
  const struct {
    const char* attributes;
    const wchar_t* text;
    const wchar_t* tooltip;
    const wchar_t* name;
  } cases[] = {
      {"text='%[TXT_GO]' tooltip='%[TIP_GO]'", L"Install now", L"Starts", L""},
      {"text='%[TXT_MISSING]' tooltip='%[TXT_MISSING]'", L"TXT_MISSING", L"TXT_MISSING", L""},
      {"text='50%' tooltip='%[TXT GO]'", L"50%", L"%[TXT GO]", L""},
      {"text='%[TXT_GO] ' tooltip='x%[TIP_GO]'", L"%[TXT_GO] ", L"x%[TIP_GO]", L""},
      {"text='%[]' name='%[TXT_GO]'", L"%[]", L"", L"%[TXT_GO]"},
  };
  // The cases show that only a whole value of the form %[ID] is looked up. A missing ID gives the
  // bare ID, and a space, extra text or empty brackets leave the text as written. The name
  // attribute is never looked up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> button(builder.CreateFromXml(std::string("<Button ") + c.attributes + "/>"));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(c.text, button->GetText());
    EXPECT_EQ(c.tooltip, button->GetToolTip());
    EXPECT_EQ(c.name, button->GetName());
  }
  CLanguageTable::Clear();
}

// Each of these gives nullptr rather than a partial tree: a missing file, a file that is not XML,
// a Window with no control under it, an unknown root element, and nesting deeper than the parser's
// bound.
TEST(BuilderInputTest, BadSourcesGiveNoTree) {
  uikit_test::UseSkinFolder();
  CDialogBuilder builder;
  EXPECT_EQ(nullptr, builder.Create(L"no_such_skin.xml"));
  EXPECT_EQ(nullptr, builder.Create(L"language\\xx_XX.xml"));  // not XML
  EXPECT_EQ(nullptr, builder.CreateFromXml("<Window size='10,10'/>"));
  EXPECT_EQ(nullptr, builder.CreateFromXml("<Gizmo/>"));
  // Thousands of levels would overflow the stack in the parser, which stops
  // at its bound.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<VerticalLayout>";
  EXPECT_EQ(nullptr, builder.CreateFromXml(deep));
}

// TinyXML stops at these without reporting an error; what it read would be
// built without what follows.
TEST(BuilderInputTest, ASkinTheParserDidNotReadToItsEndIsNotBuilt) {
  // These are a declaration whose standalone attribute has no value, text after the root element,
  // and a declaration with no element at all.
  const char* const damaged[] = {
      "<?xml version='1.0' standalone?><VerticalLayout name='v'><Button name='close'/></VerticalLayout>",
      "<VerticalLayout name='v'/>text<Button name='close'/>",
      "<?xml version='1.0'?>\n",
  };
  CDialogBuilder builder;
  for (const char* text : damaged) {
    std::unique_ptr<CControlUI> root(builder.CreateFromXml(text));
    EXPECT_EQ(nullptr, root.get()) << text;
  }
}

// TinyXML keeps what it read before an error; built, that part is a window
// without the controls that would close it.
TEST(BuilderInputTest, ASkinTheParserReportsAnErrorForIsNotBuilt) {
  // These are unclosed elements, an attribute value cut off, a mismatched end tag, and an
  // attribute given twice.
  const char* const damaged[] = {
      "<Window size='10,10'><VerticalLayout name='v'>",
      "<Window size='10,10'><VerticalLayout name='v'><Button name='close'/><Label text='cut",
      "<VerticalLayout name='v'><Button name='close'/></Label></VerticalLayout>",
      "<VerticalLayout name='v'><Button name='close' name='again'/></VerticalLayout>",
  };
  CDialogBuilder builder;
  for (const char* text : damaged) {
    std::unique_ptr<CControlUI> root(builder.CreateFromXml(text));
    EXPECT_EQ(nullptr, root.get()) << text;
  }
}

// Given a parent container, the builder adds the built row to it and gives the row the parent's
// manager.
TEST(BuilderInputTest, BuildsIntoAParentContainer) {
  uikit_test::UseSkinFolder();
  CPaintManagerUI pm;
  CDialogBuilder builder;
  auto* list = new CListUI;
  pm.AttachDialog(list);
  CControlUI* row = builder.Create(L"list_row.xml", nullptr, &pm, list);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(1, list->GetCount());
  EXPECT_EQ(list, row->GetParent());
  EXPECT_EQ(&pm, row->GetManager());
  EXPECT_STREQ(L"CircleImgUI", pm.FindSubControlByName(row, L"head")->GetClass());
  EXPECT_FALSE(pm.FindSubControlByName(row, L"status")->IsVisible());
}

}  // namespace
