/*
 * Checks that a newly built main window already has its area and title.
 */
#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QMdiArea>

TEST(MainWindow, HoldsAnMdiArea)
{
    MainWindow window;
    EXPECT_NE(window.mdiArea(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Вирандо"));
}
