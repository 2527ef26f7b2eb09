/*
 * Gives library tests a live main window, with message boxes answered and recorded by a hook.
 * SetUp() loads the window, a test acts through the form or writes straight to the database, and
 * the readers return what the tree, list, status bar or stored records then hold. A direct write
 * does not touch the window, so show() or restart() has to load it. restart() drops the form and
 * the shared connection first, so the new window must read everything from the file.
 */
#pragma once

#include "core/module1.h"
#include "library/module_database.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "platform/database/sql_statement.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>

#include <memory>

// A loaded main window on the test's own program data folder; boxes are answered by the hook.
// A progress-bar clock that moves 40 ms each time it is read (ProgressPacer::setClock):
// the bar shows every few steps, as when each row is slow.
inline qint64 g_fakeProgressMs = 0;
inline qint64 slowProgressClock()
{
    // Adds before returning, so the reads give 40, 80, 120 and so on; the fixture does not reset
    // the count between tests, so only differences mean anything.
    return g_fakeProgressMs += 40;
}

class LibraryTest : public ::testing::Test {
public:
    void SetUp() override
    {
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
        start();
    }

    void TearDown() override
    {
        // The window goes first, while the connection and database path it worked with are still
        // in place. The path and the current album are global and would otherwise carry over into
        // the next test.
        form.reset();
        qunsetenv("QUORBEL_DB_PASSWORD");
        ModuleDataBase::ReleaseSharedConnection();
        ModuleDataBase::SetDbPath(QString());
        Module1::CurrentAlbum.clear();
        MsgBoxTestHook::Uninstall();
    }

    void start()
    {
        // The new window is built before the assignment destroys an old one, so callers reset form
        // first when the two must not overlap.
        form = std::make_unique<MainForm>();
        form->Form_Load();
    }

    // A new window on the same folder, as the next run of the program sees it.
    void restart()
    {
        form.reset();
        ModuleDataBase::ReleaseSharedConnection();
        start();
    }

    static QString makeFile(const QString &relative, int bytes = 2048)
    {
        const QString path = TestEnv::root() + QStringLiteral("/media/") + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The default 2048 bytes show as 2.000 in the list's size column, the same text insert()
        // stores by default. The file is closed, and so flushed, when f goes out of scope.
        f.write(QByteArray(bytes, 'x'));
        return path;
    }

    static QStringList prompts()
    {
        QStringList out;
        // Holds whatever was recorded since the last Clear(), so a test clears the hook just
        // before the step it wants to judge.
        for (const MsgBoxRecord &r : MsgBoxTestHook::Records())
            out.append(r.prompt);
        return out;
    }

    QStringList nodeTexts() const
    {
        QStringList out;
        for (int i = 1; i <= form->TreeView1->Nodes().Count(); ++i)
            out.append(form->TreeView1->Nodes().Item(i).Text());
        return out;
    }

    QStringList rowKeys() const
    {
        QStringList out;
        for (int i = 1; i <= form->ListView1->ListItems().Count(); ++i)
            out.append(form->ListView1->ListItems().Item(i).Key());
        return out;
    }

    static std::vector<ModuleDataBase::MediaRecord> records(const QString &album)
    {
        ModuleDataBase::DbConnection conn;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and compiles
        // only in void functions.
        EXPECT_TRUE(ModuleDataBase::OpenDatabase(conn));
        return ModuleDataBase::SelectAlbumEntries(conn, album);
    }

    static QStringList pathsOf(const std::vector<ModuleDataBase::MediaRecord> &stored)
    {
        QStringList out;
        for (const auto &r : stored)
            out.append(r.文件路径网址);
        return out;
    }

    static QStringList storedAlbums()
    {
        ModuleDataBase::DbConnection conn;
        EXPECT_TRUE(ModuleDataBase::OpenDatabase(conn));
        return ModuleDataBase::SelectAlbumNames(conn);
    }

    static qint64 insert(const QString &album, const QString &path, const QString &size = QStringLiteral("2.000"))
    {
        ModuleDataBase::DbConnection conn;
        EXPECT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        ModuleDataBase::MediaRecord r;
        r.专辑名 = album;
        r.文件路径网址 = path;
        // A path ending in /7.mp3 gives the name 7.mp3 and the type mp3; a path without a forward
        // slash becomes the name whole.
        r.文件名 = path.section(QLatin1Char('/'), -1);
        r.文件大小 = size;
        r.文件类型 = path.section(QLatin1Char('.'), -1);
        return ModuleDataBase::InsertMediaRecord(cursor, r);
    }

    Node node(const QString &text) const
    {
        for (int i = 1; i <= form->TreeView1->Nodes().Count(); ++i)
            if (form->TreeView1->Nodes().Item(i).Text() == text)
                return form->TreeView1->Nodes().Item(i);
        return Node();
    }

    void addAlbum(const QString &name)
    {
        MsgBoxTestHook::QueueInput(name);
        form->menu添加专集_Click();
    }

    void show(const QString &album)
    {
        const Node n = node(album);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_FALSE(n.isNull()) << album.toStdString();
        form->TreeView1->setSelectedItem(n);
        form->TreeView1_NodeClick(n);
    }

    // A left click on the album's node of the shown window, as the window system hands it
    // over: posted, so it waits in the queue until something lets the window's events run.
    void postClickOn(const QString &album)
    {
        const Node n = node(album);
        ASSERT_FALSE(n.isNull()) << album.toStdString();
        QWidget *viewport = form->TreeView1->viewport();
        const QPoint at = form->TreeView1->visualItemRect(n.treeItem()).center();
        ASSERT_TRUE(viewport->rect().contains(at));
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            // Posted events must be on the heap, as the queue takes them over and deletes them.
            QCoreApplication::postEvent(viewport, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton, held,
                                                                  Qt::NoModifier, QPointingDevice::primaryPointingDevice()));
        }
    }

    QString panel(int i) const { return form->StatusBar1->Panels().Item(i)->text(); }

    std::unique_ptr<MainForm> form;
};
