// The association window against a sandboxed desktop: its own XDG folders, another player's
// desktop entry as the default, and the real xdg-mime and update-mime-database.
#include "core/module_reg.h"
#include "platform/registry/hive.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "shell/associations/classes_root_view.h"
#include "shell/associations/desktop_entry.h"
#include "shell/associations/flies_link.h"
#include "shell/associations/mime_apps_list.h"
#include "shell/associations/mime_package.h"
#include "shell/main_form.h"
#include "shell/settings_facade.h"
#include "shell/type_lists.h"
#include "shell/type_table.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

namespace {

// The user's list before each test. other.desktop holds audio/mpeg, rtsp and mms, while audio/ogg
// and mmst have no default, so both kinds of release can be tried. The comments, blank lines and
// foreign group let a byte comparison show anything the writer drops or reorders.
const QByteArray kUserList =
    "# kept by hand\n"
    "[Added Associations]\n"
    "audio/mpeg=other.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "audio/mpeg=other.desktop;\n"
    "x-scheme-handler/rtsp=other.desktop;\n"
    "x-scheme-handler/mms=other.desktop;\n"
    "\n"
    "[X-Someone Else]\n"
    "; a comment of theirs\n"
    "key=value\n";

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: the calling test
// runs on after a failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a check that some text is absent also holds when
// the file itself is gone.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Associations : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_system = TestEnv::root() + QStringLiteral("/system");
        writeFile(m_system + QStringLiteral("/applications/other.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Other\nExec=true %U\n"
                  "MimeType=audio/mpeg;x-scheme-handler/rtsp;x-scheme-handler/mms;\n");
        // The system MIME database stays readable; nothing outside the sandbox is written.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system + QStringLiteral(":/usr/share")));
        // Keeps a system-wide associations list under /etc/xdg from answering in place of the
        // test's own.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(TestEnv::root() + QStringLiteral("/etc-xdg")));
        // A desktop name would let a list specific to that desktop come before the one written
        // below, and could make xdg-mime hand the query to that desktop's own tool.
        qunsetenv("XDG_CURRENT_DESKTOP");
        writeFile(MimeAppsList().userFile(), kUserList);
        ClassesRootView::install();
        Module_Reg::setCurrentRoot(0);
        MsgBoxTestHook::Install();
    }
    void TearDown() override
    {
        MsgBoxTestHook::Uninstall();
        // Takes the view installed in SetUp off the root again, so that it does not outlast the
        // test.
        Registry::setStorage(Registry::HKEY_CLASSES_ROOT, nullptr);
        Forms::Reset();
    }

    // A tool that hangs or cannot be started gives "<timeout>", which equals no desktop id, so the
    // comparison fails with a readable value. Trimming removes the newline that ends the tool's
    // output.
    static QString xdgMime(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("xdg-mime"), args);
        if (!p.waitForFinished(30000))
            return QStringLiteral("<timeout>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QString m_system;
};

// Tests that ask xdg-mime or read the compiled MIME database skip without these tools. Those that
// look only at the associations list and the registry do not call this and run anywhere.
bool haveDesktopTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty();
}

} // namespace

TEST(AssociationNames, ExtensionsAreNormalisedAndChecked)
{
    // Outer spaces and one leading "*." or "." are taken off, and the case is kept: "*.MP3" gives
    // ".MP3". A second dot, a leading dash, an inner space, a slash or a line break refuses the
    // whole text, and refusal is an empty string. The limit is sixteen characters after the dot:
    // the row ending in f passes, the one ending in g has seventeen and fails.
    const struct {
        const char *typed;
        const char *expected;
    } rows[] = {
        {"mp3", ".mp3"},      {".mp3", ".mp3"},    {"*.MP3", ".MP3"},        {" ogg ", ".ogg"},
        {"c++", ".c++"},      {"a_b-c", ".a_b-c"}, {"0123456789abcdef", ".0123456789abcdef"},
        {"", ""},             {".", ""},           {"-x", ""},               {"../x", ""},
        {"a b", ""},          {"a/b", ""},         {"0123456789abcdefg", ""}, {"x\\y", ""},
        {"mp3\nExec=x", ""},  {"*.*", ""},         {"..mp3", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(FliesLink::normalizedExtension(QString::fromUtf8(r.typed)), QString::fromUtf8(r.expected))
            << "typed: " << r.typed;
}

TEST(AssociationNames, TheOwnDesktopEntryQuotesItsProgram)
{
    // A percent sign is doubled because a single one starts a field code. A space or a dollar sign
    // brings double quotes, and the dollar sign a backslash as well. The %u stays outside the
    // quotes, since a field code within a quoted argument has no defined result.
    const struct {
        const char *program;
        const char *exec;
    } rows[] = {
        {"/usr/bin/quorbel", "Exec=/usr/bin/quorbel %u\n"},
        {"/opt/my player/quorbel", "Exec=\"/opt/my player/quorbel\" %u\n"},
        {"/home/u/100%/quorbel", "Exec=/home/u/100%%/quorbel %u\n"},
        {"/tmp/$x/quorbel", "Exec=\"/tmp/\\$x/quorbel\" %u\n"},
    };
    for (const auto &r : rows) {
        const QByteArray text = ProgramDesktopEntry::localEntryText(QString::fromUtf8(r.program));
        EXPECT_TRUE(text.contains(r.exec)) << r.program << "\n" << text.constData();
        EXPECT_TRUE(text.contains("Categories=AudioVideo;Player;\n"));
    }
}

TEST(AssociationNames, TheInstalledEntryOffersThePlayerForWhatItsTypeTablePlays)
{
    // The entry and the table that an install puts in place, as they are in the source.
    const QString entryPath = QStringLiteral(QUORBEL_SOURCE_DIR "/data/quorbel.desktop");
    const QByteArray seed = readFile(QStringLiteral(QUORBEL_SOURCE_DIR "/data/seed/") + TypeTable::kFileName);
    ASSERT_FALSE(seed.isEmpty());
    const QList<TypeRow> rows = TypeTable::parse(QString::fromUtf8(seed));
    QStringList listed;
    // "MimeType=" is nine characters long, so mid(9) leaves the values alone. SkipEmptyParts drops
    // the empty piece after the closing semicolon, which would otherwise make the lists differ.
    for (const QByteArray &line : readFile(entryPath).split('\n'))
        if (line.startsWith("MimeType="))
            listed << QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Both lists must agree in order as well as in content. On a mismatch the message prints the
    // complete line the table calls for, ready to be put into the entry.
    const QStringList derived = ProgramDesktopEntry::mimeTypes(rows);
    EXPECT_EQ(listed, derived) << "MimeType=" << derived.join(QLatin1Char(';')).toStdString() << ";";

    // A few that a user opens: the player is in the desktop's "Open with" for each.
    const struct {
        const char *ext, *type;
    } known[] = {
        {"mp3", "audio/mpeg"},   {"mkv", "video/x-matroska"}, {"rm", "application/vnd.rn-realmedia"},
        {"swf", "application/vnd.adobe.flash.movie"},          {"ogg", "audio/ogg"},
    };
    // The derived list alone could be wrong in the same way as the entry, so a few pairs are
    // written out by hand. find gives a row index, and a negative number means the table lacks the
    // extension.
    for (const auto &k : known) {
        ASSERT_GE(TypeTable::find(rows, QString::fromLatin1(k.ext)), 0) << k.ext;
        EXPECT_TRUE(listed.contains(QString::fromLatin1(k.type))) << k.ext << " " << k.type;
    }
    for (const QString &scheme : FliesLink::kSchemes)
        EXPECT_TRUE(listed.contains(QStringLiteral("x-scheme-handler/") + scheme)) << scheme.toStdString();

    // The desktop's own checker accepts the entry without a word.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed";
    QProcess validate;
    // The checker's warnings can come with exit code 0. Merging the channels brings error output
    // into readAll, so the empty-output check catches them too.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAll(), QByteArray());
}

TEST_F(Associations, WriterKeepsEverythingThatIsNotOurs)
{
    MimeAppsList apps;
    // The program goes in front and the former default stays behind it, giving
    // "quorbel.desktop;other.desktop;". audio/ogg starts without a line, which makes the writer
    // add one.
    ASSERT_TRUE(apps.makeDefault(QStringLiteral("audio/mpeg"), QStringLiteral("quorbel.desktop")));
    ASSERT_TRUE(apps.makeDefault(QStringLiteral("audio/ogg"), QStringLiteral("quorbel.desktop")));
    EXPECT_EQ(apps.defaultFor(QStringLiteral("audio/mpeg")), QStringLiteral("quorbel.desktop;other.desktop;"));
    const QByteArray during = readFile(apps.userFile());
    EXPECT_TRUE(during.contains("# kept by hand\n[Added Associations]\naudio/mpeg=other.desktop;\n"));
    EXPECT_TRUE(during.contains("[X-Someone Else]\n; a comment of theirs\nkey=value\n"));
    // A new entry goes into the defaults group, not behind a group that follows it.
    EXPECT_LT(during.indexOf("audio/ogg=quorbel.desktop;"), during.indexOf("[X-Someone Else]"));

    // Taking the program out leaves "other.desktop;" for audio/mpeg. The audio/ogg line held
    // nothing else, so it has to vanish entirely: an empty "audio/ogg=" left behind would break
    // the byte comparison.
    ASSERT_TRUE(apps.removeDefault(QStringLiteral("audio/mpeg"), QStringLiteral("quorbel.desktop")));
    ASSERT_TRUE(apps.removeDefault(QStringLiteral("audio/ogg"), QStringLiteral("quorbel.desktop")));
    EXPECT_EQ(readFile(apps.userFile()), kUserList);
}

TEST_F(Associations, ExtensionGoesToTheProgramAndBackToTheOtherPlayer)
{
    if (!haveDesktopTools())
        GTEST_SKIP() << "xdg-utils and shared-mime-info are not installed";
    FliesLink f;
    // The extension is given without its dot, yet the backup and the registry key below are found
    // under ".mp3": both spellings lead to the same association.
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral("mp3")));
    const QString ours = xdgMime({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("audio/mpeg")});
    EXPECT_EQ(ours, ProgramDesktopEntry::kLocalId);
    EXPECT_TRUE(readFile(TestEnv::dataHome() + QStringLiteral("/applications/") + ProgramDesktopEntry::kLocalId)
                    .contains(" %u\n"));
    EXPECT_FALSE(QImage(TestEnv::dataHome() + QStringLiteral("/icons/hicolor/256x256/apps/quorbel.png")).isNull());
    // This is the default from before the association, semicolon included, kept so that a release
    // can hand the type back.
    EXPECT_EQ(UserSettings::AssociationBackup(QStringLiteral(".mp3")), QStringLiteral("other.desktop;"));
    QString key = QStringLiteral("HKEY_CLASSES_ROOT\\.mp3");
    EXPECT_EQ(Module_Reg::GetRegValue(key, QString()), QStringLiteral("Orvenda.mp3"));

    // Associating again keeps the first backup.
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral(".mp3")));
    EXPECT_EQ(UserSettings::AssociationBackup(QStringLiteral(".mp3")), QStringLiteral("other.desktop;"));

    EXPECT_TRUE(f.删除单个文件关联(QStringLiteral("mp3")));
    EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("audio/mpeg")}),
              QStringLiteral("other.desktop"));
    EXPECT_FALSE(Registry::keyExists(Registry::HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3")));
    const QByteArray after = readFile(MimeAppsList().userFile());
    EXPECT_TRUE(after.contains("[X-Someone Else]\n; a comment of theirs\nkey=value\n"));
    EXPECT_TRUE(after.startsWith("# kept by hand\n"));
}

TEST_F(Associations, UnknownExtensionGetsItsOwnTypeAndLosesItOnRelease)
{
    if (!haveDesktopTools())
        GTEST_SKIP() << "xdg-utils and shared-mime-info are not installed";
    // The test is about the path for a type the system database does not know. If this machine
    // knew the extension, no package would be needed and the checks below would not apply.
    ASSERT_TRUE(ClassesRootView::mimeTypeOf(QStringLiteral("qzxv")).isEmpty());
    FliesLink f;
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral("qzxv")));
    EXPECT_TRUE(QFileInfo::exists(OwnMimePackage::packageFile(QStringLiteral("qzxv"))));
    // The compiled user database names the type for the extension.
    const QString globs = TestEnv::dataHome() + QStringLiteral("/mime/globs2");
    // A globs2 line starts with a weight, as in "50:type:*.ext". Matching from the type onwards
    // leaves the weight open.
    EXPECT_TRUE(readFile(globs).contains("application/x-orvenda-qzxv:*.qzxv"));
    EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-orvenda-qzxv")}),
              ProgramDesktopEntry::kLocalId);
    // Nothing was associated before: the backup is empty, not the registry module's "Error".
    EXPECT_EQ(UserSettings::AssociationBackup(QStringLiteral(".qzxv")), QString());

    // Removing the package file is not enough: the database has to be compiled again afterwards,
    // or globs2 would go on naming the type.
    EXPECT_TRUE(f.删除单个文件关联(QStringLiteral("qzxv")));
    EXPECT_FALSE(QFileInfo::exists(OwnMimePackage::packageFile(QStringLiteral("qzxv"))));
    EXPECT_FALSE(readFile(MimeAppsList().userFile()).contains("x-orvenda-qzxv"));
    EXPECT_FALSE(readFile(globs).contains("qzxv"));
}

TEST_F(Associations, AnUnknownExtensionWhoseTypeCannotBeCompiledStaysUnassociated)
{
    // Without update-mime-database the desktop never learns the type: the association fails,
    // and so does the next try, instead of naming a type nobody knows.
    const QByteArray path = qgetenv("PATH");
    // An empty folder as the whole PATH hides update-mime-database even where it is installed.
    const QString empty = TestEnv::root() + QStringLiteral("/no-tools");
    QDir().mkpath(empty);
    qputenv("PATH", QFile::encodeName(empty));
    FliesLink f;
    const bool first = f.设置单个文件关联(QStringLiteral("qzxw"));
    // A package file left by the first try would let the type look known, and this call would then
    // succeed without a compiled database. Hence the checks below that both the file and the type
    // are gone. Both results are held until PATH is back, before anything is judged.
    const bool second = f.设置单个文件关联(QStringLiteral("qzxw"));
    qputenv("PATH", path);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(QFileInfo::exists(OwnMimePackage::packageFile(QStringLiteral("qzxw"))));
    EXPECT_TRUE(OwnMimePackage::typeFor(QStringLiteral("qzxw")).isEmpty());
    EXPECT_FALSE(readFile(MimeAppsList().userFile()).contains("qzxw"));
}

TEST_F(Associations, SchemesGoToTheProgramAndBackOnlyWhenTheyAreOurs)
{
    if (!haveDesktopTools())
        GTEST_SKIP() << "xdg-utils and shared-mime-info are not installed";
    FliesLink f;
    EXPECT_TRUE(f.关联所有协议());
    // rtsp and mms take over from other.desktop, while mmst had no default. That is why only the
    // first two are asked for other.desktop after the release, and mmst is covered by the search
    // for the program's name in the whole file.
    for (const char *scheme : {"x-scheme-handler/rtsp", "x-scheme-handler/mms", "x-scheme-handler/mmst"})
        EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(scheme)}),
                  ProgramDesktopEntry::kLocalId) << scheme;
    EXPECT_TRUE(f.删除所有协议关联());
    for (const char *scheme : {"x-scheme-handler/rtsp", "x-scheme-handler/mms"})
        EXPECT_EQ(xdgMime({QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(scheme)}),
                  QStringLiteral("other.desktop")) << scheme;
    EXPECT_FALSE(readFile(MimeAppsList().userFile()).contains("quorbel"));
    // The caption and verb keys stay; only the command went.
    QString key = QStringLiteral("HKEY_CLASSES_ROOT\\rtsp\\shell");
    EXPECT_EQ(Module_Reg::GetRegValue(key, QString()), QStringLiteral("open"));
}

TEST_F(Associations, ReleaseLeavesATypeAnotherPlayerTookOverSince)
{
    FliesLink f;
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral("mp3")));
    // Replaces the whole list, so the program is no longer in it, as when the user picks another
    // player on the desktop. The release must then leave the newer choice alone and not bring back
    // other.desktop from the backup, yet still remove the program's own registry key.
    ASSERT_TRUE(MimeAppsList().setDefaultList(QStringLiteral("audio/mpeg"), QStringLiteral("third.desktop")));
    EXPECT_TRUE(f.删除单个文件关联(QStringLiteral("mp3")));
    EXPECT_EQ(MimeAppsList().defaultFor(QStringLiteral("audio/mpeg")), QStringLiteral("third.desktop;"));
    EXPECT_FALSE(Registry::keyExists(Registry::HKEY_CLASSES_ROOT, QStringLiteral("Orvenda.mp3")));
}

TEST_F(Associations, RemovingSchemesTheProgramNeverHadChangesNothing)
{
    FliesLink f;
    // Having nothing to release counts as success. rtsp and mms belong to other.desktop here, and
    // the byte comparison shows that their lines are not touched.
    EXPECT_TRUE(f.删除所有协议关联());
    EXPECT_EQ(readFile(MimeAppsList().userFile()), kUserList);
}

TEST_F(Associations, ABackupIsRestoredOnlyAsPlainDesktopIds)
{
    FliesLink f;
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral("mp3")));
    // Written out as it stands, this value would end its line and open a group of its own in the
    // user's list. The release has to drop it and still leave other.desktop as the default.
    UserSettings::SetAssociationBackup(QStringLiteral(".mp3"), QStringLiteral("x.desktop\n[Evil Group]\nkey=evil.desktop"));
    EXPECT_TRUE(f.删除单个文件关联(QStringLiteral("mp3")));
    const QByteArray list = readFile(MimeAppsList().userFile());
    EXPECT_FALSE(list.contains("evil")) << list.constData();
    EXPECT_EQ(MimeAppsList().defaultFor(QStringLiteral("audio/mpeg")), QStringLiteral("other.desktop;"));
}

TEST_F(Associations, AnOldErrorBackupRestoresNoAssociation)
{
    // A backup of "Error" is what an earlier run kept for an extension with no association.
    FliesLink f;
    // audio/ogg has no line in the starting list, so after the release there must be none again.
    EXPECT_TRUE(f.设置单个文件关联(QStringLiteral("ogg")));
    UserSettings::SetAssociationBackup(QStringLiteral(".ogg"), QStringLiteral("Error"));
    EXPECT_TRUE(f.删除单个文件关联(QStringLiteral("ogg")));
    const QByteArray list = readFile(MimeAppsList().userFile());
    EXPECT_FALSE(list.contains("Error"));
    EXPECT_FALSE(list.contains("audio/ogg="));
    QString key = QStringLiteral("HKEY_CLASSES_ROOT\\.ogg");
    EXPECT_NE(Module_Reg::GetRegValue(key, QString()), QStringLiteral("Error"));
    // The stored hive is searched as well, since the value could sit under another key than the
    // one asked above. The quotes limit the match to a complete JSON string.
    EXPECT_FALSE(readFile(Registry::hiveFolder() + QStringLiteral("/HKEY_CLASSES_ROOT.json")).contains("\"Error\""));
}

TEST_F(Associations, ListHasOneRowPerExtensionAndTicksOnlyOurs)
{
    // Seven patterns make four rows: the second *.rm is a repeat, *.MP3 counts as *.mp3 with the
    // first spelling kept, and "*.bad name" is refused for its space. Rows keep the order in which
    // they first appear.
    Module1::AllTypes = QStringLiteral("*.rm;*.ram;*.mp3;*.MP3;*.wma;*.rm;*.bad name");
    FliesLink pre;
    // Associated through a separate window before f loads, because the ticks are read in
    // Form_Load.
    pre.设置单个文件关联(QStringLiteral("ram"));
    // A ProgID key alone does not make the extension ours.
    QString key = QStringLiteral("HKEY_CLASSES_ROOT\\Orvenda.wma\\shell");
    Module_Reg::SetRegValue(key, QString(), QStringLiteral("play"));

    FliesLink f;
    f.Form_Load();
    QStringList rows;
    QStringList ticked;
    for (int i = 0; i < f.List1->count(); ++i) {
        rows << f.List1->item(i)->text();
        if (f.List1->item(i)->checkState() == Qt::Checked)
            ticked << f.List1->item(i)->text();
    }
    EXPECT_EQ(rows, (QStringList{".rm", ".ram", ".mp3", ".wma"}));
    EXPECT_EQ(ticked, QStringList{".ram"});
}

TEST_F(Associations, ApplyNamesWhatCouldNotBeChanged)
{
    Module1::AllTypes = QStringLiteral("*.mp3");
    FliesLink f;
    f.Form_Load();
    f.List1->item(0)->setCheckState(Qt::Checked);
    f.Text1->setText(QStringLiteral("bad/ext"));
    f.Check1->setChecked(true);
    // The user's associations file cannot be replaced: a folder stands in its place.
    QFile::remove(MimeAppsList().userFile());
    // The file has to be gone first, as mkpath cannot make a folder where a file stands. A folder
    // stops the write even for root, which a read-only file would not.
    QDir().mkpath(MimeAppsList().userFile());
    f.Command5_Click();
    const auto boxes = MsgBoxTestHook::Records();
    // The typed text is refused in a box of its own, before the closing box that names the listed
    // extension. The button must be usable again afterwards, so that the user can retry.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].prompt.contains(QStringLiteral("bad/ext")));
    EXPECT_TRUE(boxes[1].prompt.contains(QStringLiteral(".mp3"))) << boxes[1].prompt.toStdString();
    EXPECT_FALSE(boxes[1].prompt.contains(QStringLiteral("设置完成")));
    EXPECT_TRUE(f.Command5->isEnabled());
}

TEST_F(Associations, ARefusedTypedExtensionIsNotReportedAsDone)
{
    // Everything else applies; only the typed extension is refused, ticked or not.
    for (const bool ticked : {true, false}) {
        // SetUp runs once for both passes, so the boxes of the first would otherwise be counted in
        // the second. The second pass also starts with .mp3 already associated.
        MsgBoxTestHook::Clear();
        Module1::AllTypes = QStringLiteral("*.mp3");
        FliesLink f;
        f.Form_Load();
        f.List1->item(0)->setCheckState(Qt::Checked);
        f.Text1->setText(QStringLiteral("no good"));
        f.Check1->setChecked(ticked);
        f.Command5_Click();
        const auto boxes = MsgBoxTestHook::Records();
        ASSERT_EQ(boxes.size(), 2) << ticked;
        EXPECT_TRUE(boxes[0].prompt.contains(QStringLiteral("no good"))) << ticked;
        EXPECT_NE(boxes[1].prompt, QStringLiteral("设置完成！")) << ticked;
        // The closing box names only what failed: "no good" must be in it, and .mp3, which was
        // applied, must not.
        EXPECT_TRUE(boxes[1].prompt.contains(QStringLiteral("no good"))) << boxes[1].prompt.toStdString();
        EXPECT_FALSE(boxes[1].prompt.contains(QStringLiteral(".mp3"))) << boxes[1].prompt.toStdString();
        EXPECT_EQ(f.List1->item(0)->checkState(), Qt::Checked);
        EXPECT_TRUE(f.Command5->isEnabled());
    }
}

TEST_F(Associations, ApplyThatWorksSaysDone)
{
    Module1::AllTypes = QStringLiteral("*.mp3");
    FliesLink f;
    f.Form_Load();
    f.List1->item(0)->setCheckState(Qt::Checked);
    f.Command5_Click();
    const auto boxes = MsgBoxTestHook::Records();
    // A single box with exactly this text is what the failure tests compare against: they expect a
    // different prompt or a further box.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, QStringLiteral("设置完成！"));
    EXPECT_EQ(f.List1->item(0)->checkState(), Qt::Checked);
}

TEST_F(Associations, ApplyNamesATickTheDesktopCannotKeepApart)
{
    // .mp3 and .mpga are one type on the desktop: ticking only one of them cannot hold, and
    // whichever row ends up other than the user asked is named, in either list order.
    struct Row {
        const char *types;
        const char *named;
    } rows[] = {{"*.mp3;*.mpga", ".mp3"}, {"*.mpga;*.mp3", ".mpga"}};
    // The row handled last decides the shared type. With .mp3 first, it is associated and the
    // unticked .mpga then releases the type, so .mp3 is named. With .mpga first, its release is
    // undone by the tick on .mp3, so .mpga ends up associated and is named.
    for (const Row &r : rows) {
        // The first pass has changed the associations, and SetUp does not run between passes, so
        // the list is put back by hand.
        writeFile(MimeAppsList().userFile(), kUserList);
        MsgBoxTestHook::Clear();
        Module1::AllTypes = QString::fromLatin1(r.types);
        FliesLink f;
        f.Form_Load();
        for (int i = 0; i < f.List1->count(); ++i)
            f.List1->item(i)->setCheckState(f.List1->item(i)->text() == QStringLiteral(".mp3") ? Qt::Checked
                                                                                            : Qt::Unchecked);
        f.Command5_Click();
        const auto boxes = MsgBoxTestHook::Records();
        ASSERT_EQ(boxes.size(), 1) << r.types;
        EXPECT_NE(boxes[0].prompt, QStringLiteral("设置完成！")) << r.types;
        EXPECT_EQ(f.failures, QStringList{QString::fromLatin1(r.named)}) << r.types;
    }
}

TEST_F(Associations, MenuOpensTheWindowOverTheMainWindow)
{
    Module1::AllTypes = QStringLiteral("*.mp3;*.rm");
    MainForm form;
    form.show();
    QStringList seen;
    // trigger() below does not return while the modal window is open, so the timer must be armed
    // before it and fires inside the window's own event loop. It reads the rows and closes the
    // window through Command4_Click, which lets trigger() return.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<FliesLink *>(QApplication::activeModalWidget());
        // If some other window or none is modal, seen stays empty and the row comparison at the
        // end fails.
        if (w) {
            for (int i = 0; i < w->List1->count(); ++i)
                seen << w->List1->item(i)->text();
            w->Command4_Click();
        }
    });
    const auto items = form.findChildren<QAction *>();
    QAction *menu = nullptr;
    for (QAction *a : items)
        if (a->text() == QStringLiteral("编辑文件关联"))
            menu = a;
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    EXPECT_EQ(seen, (QStringList{".mp3", ".rm"}));
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
}
