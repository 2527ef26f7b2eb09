// The help items that open the maker's pages or a feedback mail, on a desktop where nothing
// opens them (no xdg-open on the PATH) and on one where something does.
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"
#include "shell/settings_facade.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <functional>

namespace {

// One help item and what it should show or open. The item is a pointer to a member, so one table
// serves the separate MainForm each test builds and is applied as f.*p.item.
struct PageItem {
    const char *caption;
    QAction *MainForm::*item;
    // A function rather than a string: the address is asked for at the moment of the check, not
    // when the table is built.
    std::function<QString()> address; // what the user is given to open by hand
    // "mailto" picks the mail wording and the mailto: prefix in the checks; any other value picks
    // the web page wording.
    QString scheme;
};

std::vector<PageItem> pageItems()
{
    return {
        {"查看最新版本", &MainForm::menu查看最新版本, [] { return UserSettings::ProductPage(); }, QStringLiteral("http")},
        {"软件作者网站", &MainForm::menu软件作者网站, [] { return UserSettings::HomePage(); }, QStringLiteral("http")},
        {"作者的其他软件", &MainForm::menu作者的其他软件, [] { return UserSettings::HomePage(); }, QStringLiteral("http")},
        {"定制软件", &MainForm::menu定制软件, [] { return UserSettings::CustomSoftwarePage(); }, QStringLiteral("http")},
        {"给作者提建议", &MainForm::menu给作者提建议, [] { return UserSettings::FeedbackMail(); }, QStringLiteral("mailto")},
    };
}

// The PATH for the test's desktop; restored afterwards.
class PathSwap {
public:
    // The members are initialised before the body runs, so they hold the values from before the
    // swap.
    explicit PathSwap(const QString &folder) : m_saved(qgetenv("PATH")), m_browser(qgetenv("BROWSER"))
    {
        // The folder replaces the whole PATH instead of being put in front, so an opener installed
        // on the machine is not found.
        qputenv("PATH", QFile::encodeName(folder));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~PathSwap()
    {
        qputenv("PATH", m_saved);
        // qgetenv gives an empty array for an unset variable; skipping it leaves BROWSER unset
        // instead of setting it to nothing.
        if (!m_browser.isEmpty())
            qputenv("BROWSER", m_browser);
    }

private:
    QByteArray m_saved;
    QByteArray m_browser;
};

} // namespace

TEST(MainFormPages, WithoutABrowserOrMailProgramTheUserGetsTheAddress)
{
    const QString empty = TestEnv::root() + QStringLiteral("/no-programs");
    ASSERT_TRUE(QDir().mkpath(empty));
    // Declared before the form, so it is destroyed after it and the PATH stays swapped for the
    // form's whole life.
    PathSwap path(empty);
    MainForm f;
    for (const PageItem &p : pageItems()) {
        SCOPED_TRACE(p.caption);
        // Ties the table row to the action before anything is triggered; a wrong pairing would
        // otherwise compare the wrong address.
        ASSERT_EQ((f.*p.item)->text(), QString::fromUtf8(p.caption));
        MsgBoxTestHook::Clear();
        (f.*p.item)->trigger();
        // An assertion that ends the test, because first() on the next line needs a record to be
        // there.
        ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
        const QString told = MsgBoxTestHook::Records().first().prompt;
        EXPECT_TRUE(told.startsWith(p.scheme == QLatin1String("mailto") ? QStringLiteral("无法启动邮件程序")
                                                                          : QStringLiteral("无法打开网页")))
            << told.toStdString();
        // The address stands on a line of its own, to be copied whole.
        EXPECT_TRUE(told.split(QStringLiteral("\r\n")).contains(p.address())) << told.toStdString();
    }
}

// Under X the desktop's own way is taken: xdg-open on the PATH, here a script that notes
// what it was given.
TEST(MainFormPages, WithAProgramThatOpensPagesNothingIsSaid)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X desktop's services; the ctest entry main_form_pages_xvfb runs it under Xvfb";
    const QString bin = TestEnv::root() + QStringLiteral("/opener-bin");
    const QString noted = TestEnv::root() + QStringLiteral("/opened.txt");
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each call appends one line, so after the third item the file holds three lines. The
        // shell is named by its full path, as the PATH holds nothing but this folder.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(noted) + "'\n");
        script.close();
        // A PATH lookup passes over files that are not executable, so without this bit the script
        // would not be found.
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    PathSwap path(bin);
    MainForm f;
    int opened = 0;
    for (const PageItem &p : pageItems()) {
        SCOPED_TRACE(p.caption);
        MsgBoxTestHook::Clear();
        (f.*p.item)->trigger();
        ++opened;
        EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty()) << MsgBoxTestHook::Records().first().prompt.toStdString();
        QStringList lines;
        // The script runs as a process of its own and may finish after trigger() returns, so the
        // file is polled. A file that cannot be opened yet counts as no lines.
        ASSERT_TRUE(TestEnv::waitFor([&] {
            QFile f(noted);
            lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                : QStringList();
            return lines.size() == opened;
        }, 30000)) << lines.join(QLatin1Char('|')).toStdString();
        // Decoded before comparing, since the address in the table is plain text. Comparing the
        // start leaves room for the subject and body that follow a mail address.
        const QString given = QUrl::fromPercentEncoding(lines.last().toUtf8());
        EXPECT_TRUE(given.startsWith(p.scheme == QLatin1String("mailto") ? QStringLiteral("mailto:") + p.address() : p.address()))
            << given.toStdString();
    }
}
