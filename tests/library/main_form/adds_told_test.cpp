// Adds on the real window with music.dat on disk: rows of an imported list become stored,
// names with "#" are files like any other, and an add that adds nothing says why.
#include "library_fixture.h"

#include "platform/controls/common_dialog.h"
#include "platform/database/sql_connection.h"
#include "shell/type_lists.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <iterator>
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
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/plain folder")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere.mp3"), folder + QStringLiteral("/dangling.mp3")));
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
        // What stands there is told, not what its name lacks or what a name of nothing gets.
        {folder + QStringLiteral("/dangling.mp3"), QStringLiteral("链接指向的文件不存在")},
        {folder + QStringLiteral("/plain folder"), QStringLiteral("这是一个文件夹")},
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
    // The status bar counts every refusal since the box, and its tooltip names each with why:
    // the early ones of the burst are not lost under the last.
    const int untold = int(std::size(cases)) - 1;
    EXPECT_TRUE(panel(2).contains(QStringLiteral("%1 个文件没有加入播放列表").arg(untold))) << panel(2).toStdString();
    StatusPanel *note = form->StatusBar1->Panels().Item(2);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), note->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(note, &help);
    const QString detail = QToolTip::text();
    QToolTip::hideText();
    const QStringList lines = detail.split(QLatin1Char('\n'));
    for (const Case &c : cases) {
        if (&c == &cases[0])
            continue;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(c.path + QStringLiteral("：")) && line.contains(c.why);
        })) << c.path.toStdString() << " in " << detail.toStdString();
    }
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

TEST_F(LibraryTest, AClipboardWithoutFilesSaysWhatItHolds)
{
    struct Case {
        const char *what;
        std::function<QMimeData *()> content;
        QString told;
    } cases[] = {
        {"text", [] {
             auto *d = new QMimeData;
             d->setText(QStringLiteral("一段文字 /not/a/file.mp3"));
             return d;
         }, QStringLiteral("剪贴板里只有文字")},
        {"web addresses", [] {
             auto *d = new QMimeData;
             d->setUrls({QUrl(QStringLiteral("http://h/a.mp3"))});
             return d;
         }, QStringLiteral("剪贴板里只有网址")},
        {"a picture", [] {
             auto *d = new QMimeData;
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             d->setImageData(image);
             return d;
         }, QStringLiteral("剪贴板里只有图片")},
        {"nothing", [] { return new QMimeData; }, QStringLiteral("剪贴板是空的")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->setMimeData(c.content());
        MsgBoxTestHook::Clear();
        form->menu从剪贴板添加文件_Click();
        ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts().first().startsWith(c.told)) << prompts().first().toStdString();
        // What it holds, not what it says: no text of the clipboard is shown.
        EXPECT_FALSE(prompts().first().contains(QStringLiteral("/not/a/file.mp3")));
        EXPECT_TRUE(rowKeys().isEmpty());
    }
    QApplication::clipboard()->clear();
    EXPECT_TRUE(records(kDefault).empty());
}

TEST_F(LibraryTest, ALocalNameEndingInABlankIsAddedByEveryCommandAndKeptAtLoad)
{
    const auto ways = addWays();
    QStringList files;
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].name);
        // Only the name with the blank is there.
        files << makeFile(QStringLiteral("blank/tb%1.mp3 ").arg(i));
        ASSERT_FALSE(QFileInfo::exists(files.last().chopped(1)));
        ways[i].add(*form, files.last());
        EXPECT_EQ(rowKeys(), files);
    }
    EXPECT_EQ(pathsOf(records(kDefault)), files);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    // A name that names nothing as given still loses its blanks: the file without them is added.
    const QString plain = makeFile(QStringLiteral("blank/plain.mp3"));
    form->命令行播放(plain + QStringLiteral("  "));
    files << plain;
    EXPECT_EQ(rowKeys(), files);
    // The next start finds every file where it is and keeps its record.
    restart();
    show(kDefault);
    EXPECT_EQ(rowKeys(), files);
    EXPECT_EQ(pathsOf(records(kDefault)), files);
}
