#pragma once

// The shown main window driven by hand: clicks on rows, F2 and the editor that opens.
#include "list_commands_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

class ListByHandTest : public ListCommandsTest {
public:
    void SetUp() override
    {
        ListCommandsTest::SetUp();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        lv()->setFocus();
    }

    ListView *lv() const { return form->ListView1; }

    QPoint rowPoint(int row) const
    {
        return lv()->visualRect(lv()->listModel()->index(row, 0)).center();
    }

    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(lv()->viewport(), Qt::LeftButton, mods, rowPoint(row));
    }

    bool selected(int row) const { return lv()->listModel()->row(row).selected; }

    // The name editor once it shows.
    QPointer<QLineEdit> waitEditor() const
    {
        QLineEdit *editor = nullptr;
        const bool open = TestEnv::waitFor([&] {
            editor = lv()->findChild<QLineEdit *>();
            return editor && editor->isVisible();
        }, 30000);
        EXPECT_TRUE(open) << "no editor opened";
        return open ? editor : nullptr;
    }

    // F2 on the current row; the editor that opens, with its text replaced.
    QPointer<QLineEdit> editCurrent(const QString &text)
    {
        QTest::keyClick(lv(), Qt::Key_F2);
        const QPointer<QLineEdit> editor = waitEditor();
        if (editor)
            editor->setText(text);
        return editor;
    }

    // Click, then click again on the row (no double click): the list opens its name editor
    // once the double-click time has passed.
    QPointer<QLineEdit> editByClicks(int row)
    {
        click(row);
        click(row);
        return waitEditor();
    }

    // The editor closes once its text is committed (it is hidden, then deleted).
    void waitEditEnded(const QPointer<QLineEdit> &watched)
    {
        EXPECT_TRUE(TestEnv::waitFor([&] { return !watched || !watched->isVisible(); }, 10000))
            << "the edit did not end";
        QCoreApplication::processEvents();
    }

    static QStringList namesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
};
