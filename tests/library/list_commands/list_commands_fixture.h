#pragma once

#include "tests/library/main_form/library_fixture.h"

#include "library/list_commands.h"
#include "network/form_download_save.h"
#include "platform/controls/tab_controls.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The real main window on its own database, its two lists watched by the model tester.
class ListCommandsTest : public LibraryTest {
public:
    static inline const QString kDefault = QStringLiteral("默认专辑");

    void SetUp() override
    {
        LibraryTest::SetUp();
        watch();
    }

    void TearDown() override
    {
        testers.clear();
        LibraryTest::TearDown();
    }

    void watch()
    {
        testers.clear();
        for (ListView *lv : {form->ListView1, form->ListView2})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                lv->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    // Stores the entries in the album and shows it.
    void album(const QStringList &paths, const QString &name = kDefault)
    {
        for (const QString &p : paths)
            insert(name, p);
        show(name);
        form->ListView1->Refresh();
    }

    void select(const QStringList &keys)
    {
        ListViewModel *m = form->ListView1->listModel();
        m->setAllSelected(false);
        for (const QString &k : keys) {
            const int r = m->rowOfKey(k);
            ASSERT_GE(r, 0) << k.toStdString();
            m->setSelected(r, true);
        }
    }

    QStringList storedPaths(const QString &name = kDefault) const
    {
        QStringList out;
        for (const auto &r : records(name))
            out << r.文件路径网址;
        out.sort();
        return out;
    }

    QStringList sortedKeys() const
    {
        QStringList k = rowKeys();
        k.sort();
        return k;
    }

    // Runs act on the next modal window of the given class once it shows (nothing waits for a person).
    static void onModal(const char *className, std::function<void(QWidget *)> act)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, className, act] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->inherits(className))
                return;
            timer->stop();
            timer->deleteLater();
            act(w);
        });
        timer->start();
    }

    // Answers the next save-folder picker with the folder, as a user types it and presses 确定;
    // any other modal window is closed, so a command that shows none fails instead of hanging.
    static void answerSavePicker(const QString &folder, QStringList *seen)
    {
        onModal("QDialog", [folder, seen](QWidget *w) {
            seen->append(w->metaObject()->className());
            auto *picker = qobject_cast<Form_DownLoadSave *>(w);
            if (!picker) {
                w->close();
                return;
            }
            picker->Combo1->setCurrentText(folder);
            picker->Command1->click();
        });
    }

    // Selects the rows of keys and runs a copy or move command on them into folder, answering
    // its folder picker; boxes from before are forgotten.
    void carryInto(const QStringList &keys, const QString &folder, void (MainForm::*command)())
    {
        select(keys);
        MsgBoxTestHook::Clear();
        QStringList seen;
        answerSavePicker(folder, &seen);
        (form.get()->*command)();
        EXPECT_EQ(seen, QStringList{QStringLiteral("Form_DownLoadSave")});
    }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};
