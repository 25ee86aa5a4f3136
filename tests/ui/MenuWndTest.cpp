/*
 * Drives a real popup menu through creation, a click and its own end. Init builds three items from
 * the inline skin, the subclass checks one in the creation hook, and each value the menu receives
 * is copied into a vector owned by the test, so the values outlive the menu.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "TestApplication.h"
#include "ui/MenuElement.h"
#include "ui/MenuWnd.h"

namespace {

constexpr const char* kMenu = R"(<Window size="180,100"><VerticalLayout>
  <MenuElement name="first" text="First"/><MenuElement name="second" text="Second"/>
  <MenuElement name="third" text="Third"/></VerticalLayout></Window>)";

class RecordingMenu : public ui::MenuWnd {
public:
    explicit RecordingMenu(std::vector<int>* values) : values(values) {}
    void Receive(int value) override {
        values->push_back(value);
        MenuWnd::Receive(value);
    }

protected:
    void OnMenuCreated() override { FindItem("second")->SetChecked(true); }

private:
    std::vector<int>* values;
};

TEST(MenuWnd, ClickingAnItemBroadcastsItsPositionPlusThreeThenCloses) {
    TestApplication();
    std::vector<int> values;
    QPointer<RecordingMenu> menu = new RecordingMenu(&values);
    ASSERT_TRUE(menu->Init(nullptr, kMenu, QPoint(40, 40)));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), QPoint(40, 40));
    // Three items at 28 each give 84, so the height follows the items and not the 100 in the
    // skin's size.
    EXPECT_EQ(menu->height(), 3 * 28);
    EXPECT_TRUE(menu->FindItem("second")->IsChecked());
    EXPECT_FALSE(menu->FindItem("first")->IsChecked());
    ui::MenuElement* third = menu->FindItem("third");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
    QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
    // The third item has position 2, and 2 + 3 = 5; the 1 arrives after it.
    EXPECT_EQ(values, (std::vector<int>{5, 1}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isNull(); }));  // the menu deletes itself
}

}  // namespace
