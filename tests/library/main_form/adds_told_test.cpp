// Adds on the real window with music.dat on disk: rows of an imported list become stored,
// names with "#" are files like any other, and an add that adds nothing says why.
#include "library_fixture.h"

#include "platform/controls/common_dialog.h"
#include "platform/database/sql_connection.h"
#include "shell/type_lists.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <functional>
#include <sys/stat.h>

namespace {

const QString kDefault = QStringLiteral("默认专辑");

// The three ways a user adds files of the disk, each through the real command.
struct AddWay {
    const char *name;
    std::function<void(MainForm &, const QString &)> add;
};

std::vector<AddWay> addWays()
{
    return {
        {"command line", [](MainForm &f, const QString &path) { f.命令行播放(path); }},
        {"clipboard",
         [](MainForm &f, const QString &path) {
             auto *data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(path)});
             QApplication::clipboard()->setMimeData(data);
             f.menu从剪贴板添加文件_Click();
             QApplication::clipboard()->clear();
         }},
        {"drop",
         [](MainForm &f, const QString &path) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(path)});
             QWidget *target = f.ListView1->viewport();
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(target, &enter);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(target, &drop);
         }},
    };
}

} // namespace

TEST_F(LibraryTest, AFileOfAnImportedListThatIsAddedIsStoredAndKeepsItsRow)
{
    const auto ways = addWays();
    QStringList files;
    QByteArray list;
    for (size_t i = 0; i < ways.size(); ++i) {
        files << makeFile(QStringLiteral("imported/%1.mp3").arg(i));
        list += files.last().toUtf8() + "->" + QByteArray::number(qulonglong(i)) + ".mp3\r\n";
    }
    const QString listFile = TestEnv::root() + QStringLiteral("/imported.txt");
    {
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
    }
    addAlbum(QStringLiteral("Mine"));
    show(QStringLiteral("Mine"));
    CommonDialogTestHook::QueueAnswer({{listFile}, 0});
    form->menu导入网址列表l2_Click();
    ASSERT_EQ(rowKeys(), files);
    ASSERT_TRUE(records(QStringLiteral("Mine")).empty());
    MsgBoxTestHook::Clear();

    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].name);
        ways[i].add(*form, files[int(i)]);
        // The row it had stays the one row, now with its record.
        EXPECT_EQ(rowKeys(), files);
        const qint64 id = form->ListView1->ListItems().Item(int(i) + 1).Tag().toLongLong();
        EXPECT_GT(id, 0);
        const auto stored = records(QStringLiteral("Mine"));
        ASSERT_EQ(stored.size(), i + 1);
        EXPECT_EQ(stored.back().id, id);
        EXPECT_EQ(stored.back().文件路径网址, files[int(i)]);
        EXPECT_EQ(stored.back().文件名, QStringLiteral("%1.mp3").arg(i));
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    // Another album and back: the added files are there, as the album now holds them.
    show(kDefault);
    show(QStringLiteral("Mine"));
    EXPECT_EQ(rowKeys(), files);
}

TEST_F(LibraryTest, AnImportedRowWhoseRecordIsNotStoredStaysWithoutOne)
{
    const QString file = makeFile(QStringLiteral("imported-lost/a.mp3"));
    const QString listFile = TestEnv::root() + QStringLiteral("/imported-lost.txt");
    {
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8() + "->a.mp3\r\n");
    }
    addAlbum(QStringLiteral("Mine"));
    show(QStringLiteral("Mine"));
    CommonDialogTestHook::QueueAnswer({{listFile}, 0});
    form->menu导入网址列表l2_Click();
    ASSERT_EQ(rowKeys(), QStringList{file});
    // The file is found damaged: the add is told as not stored, and the row keeps no id that
    // its record never got.
    ModuleDataBase::NoteDatabaseDamaged(ModuleDataBase::DbPath());
    MsgBoxTestHook::Clear();
    form->命令行播放(file);
    EXPECT_EQ(rowKeys(), QStringList{file});
    EXPECT_FALSE(form->ListView1->ListItems().Item(1).Tag().isValid());
    ASSERT_FALSE(prompts().isEmpty());
    EXPECT_TRUE(prompts().last().startsWith(QStringLiteral("数据库文件已损坏，新加入的文件没有保存到专辑中。")))
        << prompts().last().toStdString();
    EXPECT_TRUE(prompts().last().contains(file)) << prompts().last().toStdString();
}

TEST_F(LibraryTest, ALocalFileWithAHashInItsNameIsAddedAndPlayedByEveryCommand)
{
    const auto ways = addWays();
    QStringList files;
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].name);
        files << makeFile(QStringLiteral("hash/Symphony #%1.mp3").arg(i + 5));
        ways[i].add(*form, files.last());
        EXPECT_EQ(rowKeys(), files);
    }
    EXPECT_EQ(pathsOf(records(kDefault)), files);
    // The command line plays what it added.
    EXPECT_EQ(form->PlayingKey, files.first());
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(2), QStringLiteral("mp3"));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LibraryTest, AnAddOfSomethingNotPlayableSaysWhatAndWhyOneBoxForABurst)
{
    const QString folder = TestEnv::root() + QStringLiteral("/media/odd");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/d.mp3")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo.mp3")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/device.mp3")));
    const QString text = makeFile(QStringLiteral("odd/notes.xyz"));
    const QString mp3 = makeFile(QStringLiteral("odd/real.mp3"));
    const QString savedTypes = Module1::AllTypes;
    auto restore = qScopeGuard([&] { Module1::AllTypes = savedTypes; });
    struct Case {
        QString path;
        QString why;
        bool emptyTypeTable = false;
    } cases[] = {
        {folder + QStringLiteral("/d.mp3"), QStringLiteral("文件夹")},
        {folder + QStringLiteral("/fifo.mp3"), QStringLiteral("不是一个普通文件")},
        {folder + QStringLiteral("/device.mp3"), QStringLiteral("不是一个普通文件")},
        {text, QStringLiteral("不是可以播放的文件类型")},
        {mp3, QStringLiteral("不是可以播放的文件类型"), true},
        {QStringLiteral("http://h/page"), QStringLiteral("网址中没有可以播放的文件类型")},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Module1::AllTypes = c.emptyTypeTable ? QString() : savedTypes;
        MsgBoxTestHook::Clear();
        form->StatusBar1->Panels().Item(2)->setText(QString());
        form->命令行播放(c.path);
        EXPECT_TRUE(rowKeys().isEmpty());
        // The first of the burst in a box, the rest in the status bar; each with name and why.
        const QString said = first ? prompts().value(0) : panel(2);
        EXPECT_EQ(prompts().size(), first ? 1 : 0) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(said.contains(c.path)) << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
        first = false;
    }
    EXPECT_TRUE(records(kDefault).empty());
    // A stored add ends the burst: the next refusal has its box again.
    Module1::AllTypes = savedTypes;
    form->命令行播放(mp3);
    EXPECT_EQ(rowKeys(), QStringList{mp3});
    MsgBoxTestHook::Clear();
    form->命令行播放(text);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(text));
}

TEST_F(LibraryTest, AnAddWhileAnotherProgramHoldsTheDatabaseLockedSaysSo)
{
    const QString path = ModuleDataBase::DbPath();
    Sql::Connection other;
    ASSERT_TRUE(other.open(path, ModuleDataBase::FileKey(ModuleDataBase::DbPassword())));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    auto release = qScopeGuard([&] { other.exec("ROLLBACK"); });
    const QString a = makeFile(QStringLiteral("locked/a.mp3"));
    const QString b = makeFile(QStringLiteral("locked/b.mp3"));
    MsgBoxTestHook::Clear();
    form->命令行播放(a);
    EXPECT_TRUE(rowKeys().isEmpty());
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("锁定"))) << prompts().first().toStdString();
    EXPECT_TRUE(prompts().first().contains(a)) << prompts().first().toStdString();
    form->命令行播放(b);
    EXPECT_EQ(prompts().size(), 1);
    EXPECT_TRUE(panel(2).contains(QStringLiteral("锁定"))) << panel(2).toStdString();
    EXPECT_TRUE(panel(2).contains(b)) << panel(2).toStdString();
    // Once the other program lets go, adds are stored again.
    release.dismiss();
    ASSERT_TRUE(other.exec("ROLLBACK"));
    form->命令行播放(b);
    EXPECT_EQ(rowKeys(), QStringList{b});
    EXPECT_EQ(pathsOf(records(kDefault)), QStringList{b});

    // Locked already at the start: the start says so once and how to get the albums back,
    // and an add still says that it was not stored.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    auto releaseAgain = qScopeGuard([&] { other.exec("ROLLBACK"); });
    MsgBoxTestHook::Clear();
    restart();
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("重新启动"))) << prompts().first().toStdString();
    form->命令行播放(a);
    ASSERT_EQ(prompts().size(), 2) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().last().contains(QStringLiteral("锁定"))) << prompts().last().toStdString();
    EXPECT_TRUE(prompts().last().contains(a)) << prompts().last().toStdString();
}

TEST_F(LibraryTest, AnAddWhenTheDatabaseIsALinkToNothingOrAFolderSaysSo)
{
    const QString path = ModuleDataBase::DbPath();
    const QString kept = path + QStringLiteral(".kept");
    struct Case {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"link to nothing", [&] { ASSERT_TRUE(QFile::link(TestEnv::root() + QStringLiteral("/gone/music.dat"), path)); }},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    const QString entry = makeFile(QStringLiteral("nodb/a.mp3"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        ModuleDataBase::ReleaseSharedConnection();
        ASSERT_TRUE(QFile::rename(path, kept));
        c.make();
        MsgBoxTestHook::Clear();
        start();
        // The start says it once.
        ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
        form->命令行播放(entry);
        EXPECT_TRUE(rowKeys().isEmpty());
        ASSERT_EQ(prompts().size(), 2) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts().last().contains(QStringLiteral("没有保存"))) << prompts().last().toStdString();
        EXPECT_TRUE(prompts().last().contains(entry)) << prompts().last().toStdString();
        form.reset();
        ModuleDataBase::ReleaseSharedConnection();
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_TRUE(QFile::rename(kept, path));
    }
}
