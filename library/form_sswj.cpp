#include "library/form_sswj.h"

#include "controls/xp_button/xp_button.h"
#include "core/module1.h"
#include "library/folder_walk.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/app.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kWidthTwips = 7755;
constexpr int kHeightTwips = 1935;
const QString kSection = QStringLiteral("设置");
const QString kKey = QStringLiteral("搜索文件路径");

// Redrawing the progress line for every entry of a big tree costs more than the walk.
constexpr int kPaintEveryMs = 40;

// The program is still there to take the files: the main window lives and is not exiting.
bool mainWindowTakesFiles()
{
    const MainForm *main = MainForm::instance();
    return main && !main->ExitFlag;
}

} // namespace

Form_SsWJ *Form_SsWJ::load(QWidget *parent)
{
    auto *w = new Form_SsWJ(parent);
    Forms::Load(w);
    w->Form_Load();
    return w;
}

Form_SsWJ::Form_SsWJ(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_walk(std::make_shared<FolderWalk>())
{
    setObjectName(QStringLiteral("Form_SsWJ"));
    setWindowTitle(QStringLiteral("搜索指定目录下所有多媒体文件"));
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    const int w = width();

    Label12 = new QLabel(QStringLiteral("文件夹："), this);
    Label12->setGeometry(8, 12, 60, 20);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setCurrentText(QStringLiteral("/"));
    Combo1->setGeometry(68, 10, w - 68 - 150, 22);
    XPButton5 = new XPButton(this, QStringLiteral("XPButton5"));
    XPButton5->setCaption(QStringLiteral("浏览"));
    XPButton5->setGeometry(w - 144, 9, 66, 24);
    XPButton4 = new XPButton(this, QStringLiteral("XPButton4"));
    XPButton4->setCaption(QStringLiteral("清空"));
    XPButton4->setGeometry(w - 74, 9, 66, 24);
    Label1 = new QLabel(QStringLiteral("搜索进度："), this);
    Label1->setGeometry(8, 44, 60, 20);
    Label_JinDu = new QLabel(this);
    Label_JinDu->setObjectName(QStringLiteral("Label_JinDu"));
    Label_JinDu->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label_JinDu->setGeometry(68, 42, w - 76, 22);
    Label_JinDu->setTextFormat(Qt::PlainText);
    XPButton2 = new XPButton(this, QStringLiteral("XPButton2"));
    XPButton2->setCaption(QStringLiteral("开始搜索"));
    XPButton2->setGeometry(w - 292, 80, 90, 26);
    XPButton3 = new XPButton(this, QStringLiteral("XPButton3"));
    XPButton3->setCaption(QStringLiteral("停止搜索"));
    XPButton3->setGeometry(w - 196, 80, 90, 26);
    XPButton1 = new XPButton(this, QStringLiteral("XPButton1"));
    XPButton1->setCaption(QStringLiteral("关闭"));
    XPButton1->setGeometry(w - 100, 80, 90, 26);

    connect(XPButton1, &XPButton::click, this, [this] { XPButton1_Click(); });
    connect(XPButton2, &XPButton::click, this, [this] { XPButton2_Click(); });
    connect(XPButton3, &XPButton::click, this, [this] { XPButton3_Click(); });
    connect(XPButton4, &XPButton::click, this, [this] { XPButton4_Click(); });
    connect(XPButton5, &XPButton::click, this, [this] { XPButton5_Click(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form_SsWJ::~Form_SsWJ()
{
    // A run further down the stack holds the walk and finds it stopped.
    m_walk->stop();
}

void Form_SsWJ::Form_Load()
{
    File2Pattern = Module1::SearchPattern;
    Module1::LastFolderPath = Settings::GetSetting(kSection, kKey, App::Path());
    Module1::LoadComboFromFile(Combo1, Module1::folderListPath());
    Combo1->setCurrentText(Module1::LastFolderPath);
    Module1::AutoSizeComboDropDown(Combo1);
}

void Form_SsWJ::showProgress(const QString &text, bool force)
{
    Label_JinDu->setText(text);
    if (progressObserver)
        progressObserver(text);
    if (force || !m_lastPaint.isValid() || m_lastPaint.elapsed() >= kPaintEveryMs) {
        Label_JinDu->repaint();
        m_lastPaint.start();
    }
}

void Form_SsWJ::saveLastFolder(const QString &folder)
{
    // Readers append names to it: it always ends with its separator.
    Module1::LastFolderPath = FolderWalk::withSeparator(folder);
    Settings::SaveSetting(kSection, kKey, Module1::LastFolderPath);
}

void Form_SsWJ::XPButton2_Click()
{
    if (m_running)
        return;
    if (Combo1->currentText().isEmpty()) {
        XPButton5_Click();
        // A cancelled browse from an empty text gives the bare "/": not a folder anyone chose
        // to search, and walking the whole system from it would take very long.
        if (Combo1->currentText() == QLatin1String("/"))
            return;
    }
    const QString root = Combo1->currentText();
    // Only an absolute folder is searched: a relative one would depend on the working folder.
    if (!root.startsWith(QLatin1Char('/')))
        return;
    m_running = true;
    XPButton2->setEnabled(false);
    FolderList.clear();
    FileList.clear();
    saveLastFolder(root);
    SearchStopped = false;
    showProgress(QStringLiteral("正在搜索目录..."), true);

    // The run keeps its own hold on the walk: the window may be gone when an event pump returns.
    const std::shared_ptr<FolderWalk> walk = m_walk;
    FolderWalk *w = walk.get();
    QPointer<Form_SsWJ> self = this;
    w->reset();
    w->setPattern(File2Pattern);
    w->onEntry = [this, w](const QString &name) {
        if (w->stopped())
            return;
        showProgress(name, false);
    };
    w->onFolderLoad = [this](const QString &folder) {
        showProgress(QStringLiteral("正在载入目录下文件... ") + folder, false);
    };
    bool abandoned = false;
    w->onYield = [w, self, &abandoned] {
        DoEvents();
        if (!self || !mainWindowTakesFiles()) {
            abandoned = true;
            w->stop();
        } else if (self->SearchStopped) {
            w->stop();
        }
    };
    // The hooks point into this frame and this window: none may outlive the run.
    struct Unhook {
        FolderWalk *w;
        ~Unhook()
        {
            w->onEntry = nullptr;
            w->onFolderLoad = nullptr;
            w->onYield = nullptr;
        }
    } unhook{w};
    // Results go through locals: the window's members may be gone when the walk returns.
    const QStringList folders = w->walkFolders(root);
    QStringList files;
    if (!abandoned) {
        FolderList = folders;
        files = w->collectFiles(folders);
    }
    if (abandoned) {
        // Gone or exiting: nothing is added and nothing of the window is touched if it is gone.
        if (self) {
            FolderList.clear();
            SearchStopped = true;
            XPButton2->setEnabled(true);
            m_running = false;
        }
        return;
    }
    FileList = files;
    FolderList.clear();
    const bool stopped = SearchStopped;
    const int added = AddFoundFilesToList();
    SearchStopped = true;
    // A stopped search found only part of the folder: the user is told so, and what came in.
    showProgress(stopped ? QStringLiteral("搜索已停止，加入了 %1 个文件。").arg(added) : QStringLiteral("搜索完毕！"), true);
    XPButton2->setEnabled(true);
    m_running = false;
    if (MainForm *main = MainForm::instance())
        main->updateFileCountPanel();
}

int Form_SsWJ::AddFoundFilesToList()
{
    MainForm *main = MainForm::instance();
    if (!main || main->ExitFlag || FileList.isEmpty())
        return 0;
    // The same add as a drop of files: one database command, rows the list does not hold yet,
    // playable types only (a name the pattern matched but the add refuses is no news).
    const int before = main->ListView1->ListItems().Count();
    main->addPathsToPlayList(FileList, {}, false);
    return std::max(0, main->ListView1->ListItems().Count() - before);
}

void Form_SsWJ::XPButton3_Click()
{
    SearchStopped = true;
    m_walk->stop();
}

void Form_SsWJ::XPButton1_Click()
{
    close();
}

void Form_SsWJ::closeEvent(QCloseEvent *e)
{
    // A run still on the stack ends at its next event pump and adds what it found.
    if (m_running)
        XPButton3_Click();
    QDialog::closeEvent(e);
}

void Form_SsWJ::XPButton4_Click()
{
    const QString text = Combo1->currentText();
    Combo1->clear();
    Combo1->addItem(text);
    Combo1->setCurrentText(text);
    Module1::SaveComboToFile(Combo1, Module1::folderListPath());
}

void Form_SsWJ::XPButton5_Click()
{
    const QString folder = Module1::BrowseForFolder(this, Combo1->currentText(), QStringLiteral("请选择要浏览的文件夹:"));
    Combo1->setCurrentText(folder);
    Combo1->addItem(folder);
    Combo1->setCurrentText(folder);
    Module1::SaveComboToFile(Combo1, Module1::folderListPath());
    saveLastFolder(folder);
}
