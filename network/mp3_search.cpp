// The MP3 search window: result links from the browser, the page walk, the analysis of each
// result's intermediate page, and the export into the play list.
#include "network/mp3_search.h"

#include "core/module1_files.h"
#include "core/module1_paths.h"
#include "network/module1_url.h"
#include "network/web_search_settings.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "shell/main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Milliseconds, shared by the whole class. The value is read each time a page wait starts, so a
// change leaves a wait already running as it is.
int g_pageWaitMs = 30000;

const QString kAnalysing = QStringLiteral("正在分析...");
const QString kAnalysed = QStringLiteral("已分析");
const QString kNextPage = QStringLiteral("下一页");

// An address as the play list takes it: no control characters, no outer spaces; its case stays.
QString cleanAddress(const QString &url)
{
    QString s;
    s.reserve(url.size());
    // Control characters are dropped, not replaced, so an address broken over two lines closes up
    // again. Spaces inside the address stay.
    for (QChar c : url)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            s += c;
    return Text::Trim(s);
}

} // namespace

int TopMP3::pageWaitMs()
{
    return g_pageWaitMs;
}

void TopMP3::setPageWaitMs(int ms)
{
    g_pageWaitMs = ms;
}

// A window already known under the object name is brought to the front again with its list and
// browser; only when there is none is a new one made and registered. The name here must match the
// one the constructor sets.
TopMP3 *TopMP3::showWindow()
{
    auto *w = Forms::Find<TopMP3>(QStringLiteral("TopMP3"));
    if (!w) {
        w = new TopMP3;
        Forms::Load(w);
    }
    w->showMaximized();
    w->raise();
    w->activateWindow();
    return w;
}

TopMP3::TopMP3(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TopMP3"));
    setWindowTitle(QStringLiteral("在线搜索MP3歌曲"));
    resize(twipsToPixels(10560), twipsToPixels(7590));
    if (QWidget *main = MainForm::instance())
        setWindowIcon(main->windowIcon());

    // Picture1 is the frame for the browser. Its layout holds the label first, which shows the
    // reason when no browser can be had and is hidden once there is one.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, twipsToPixels(10170), twipsToPixels(4140));
    auto *pictureLayout = new QVBoxLayout(Picture1);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    LabelNoBrowser = new QLabel(Picture1);
    LabelNoBrowser->setObjectName(QStringLiteral("LabelNoBrowser"));
    LabelNoBrowser->setAlignment(Qt::AlignCenter);
    LabelNoBrowser->setTextFormat(Qt::PlainText);
    LabelNoBrowser->setWordWrap(true);
    pictureLayout->addWidget(LabelNoBrowser);

    const QString captions[] = {QStringLiteral("全部页面"), QStringLiteral("提取真实网址"),
                                QStringLiteral("导出到播放列表"), QStringLiteral("清空列表")};
    // Addresses of the member pointers, so that the loop can fill Command1 to Command4. The
    // captions and left edges must stay in the same order. The edges lie 1555 twips apart, which
    // leaves 55 between buttons 1500 wide.
    QPushButton **buttons[] = {&Command1, &Command2, &Command3, &Command4};
    const int lefts[] = {3300, 4855, 6410, 7965};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = new QPushButton(captions[i], this);
        (*buttons[i])->setObjectName(QStringLiteral("Command%1").arg(i + 1));
        (*buttons[i])->setGeometry(twipsToPixels(lefts[i]), twipsToPixels(4170), twipsToPixels(1500), twipsToPixels(330));
    }
    Label4 = new QLabel(QStringLiteral("歌曲名称网址："), this);
    Label4->setGeometry(twipsToPixels(45), twipsToPixels(4335), twipsToPixels(1245), twipsToPixels(180) + 4);
    Label1 = new QLabel(QStringLiteral("0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsToPixels(1290), twipsToPixels(4335), twipsToPixels(1500), twipsToPixels(180) + 4);

    ListView1 = new ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(twipsToPixels(30), twipsToPixels(4515), twipsToPixels(10140), twipsToPixels(2355));
    ListView1->ColumnHeaders().Add(QStringLiteral("歌曲名称"), twipsToPixels(5292));
    ListView1->ColumnHeaders().Add(QStringLiteral("网址"), twipsToPixels(8819));
    ListView1->ColumnHeaders().Add(QStringLiteral("分析状态"), twipsToPixels(2540));
    ListView1->setLabelEdit(ListView::lvwManual);
    connect(ListView1, &ListView::beforeLabelEdit, this, [](bool &cancel) { cancel = true; });

    // Only the interval is set here; Command2_Click starts the timer. m_pageWait, in contrast,
    // fires once per start and ends a walk whose page did not complete.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    m_pageWait.setSingleShot(true);
    connect(&m_pageWait, &QTimer::timeout, this, [this] { endWalk(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    // Comes last because it needs Picture1 and its label, and because a completed page fills
    // ListView1 and Label1.
    loadBrowser();
}

TopMP3::~TopMP3()
{
    Timer1.stop();
    m_fetches.cancelAll();
    // WebBrowser1 is a second pointer to the object m_browser owns. It is cleared first, so it
    // never points at a destroyed browser, and the browser goes while the window's members still
    // exist.
    WebBrowser1 = nullptr;
    m_browser.reset();
}

// Without a start page or a browser module the label shows why and the window stays usable;
// Command1_Click and ClickNextPageLink test WebBrowser1 for that case.
void TopMP3::loadBrowser()
{
    const QString start = WebSearchSettings::StartPage();
    if (start.isEmpty()) {
        LabelNoBrowser->setText(WebSearchSettings::noServiceText());
        return;
    }
    QString error;
    m_browser.reset(SearchBrowserModule::create(Picture1, &error));
    WebBrowser1 = m_browser.get();
    if (!WebBrowser1) {
        LabelNoBrowser->setText(error);
        return;
    }
    LabelNoBrowser->hide();
    Picture1->layout()->addWidget(WebBrowser1->widget());
    // The callback is set before the first navigation, so the start page's results are collected
    // too.
    WebBrowser1->setPageComplete([this](const QList<PageAnchor> &anchors) { onPageComplete(anchors); });
    WebBrowser1->navigate(QUrl(start));
}

// Results are collected from each page reported complete, whether the user or the walk opened it.
// PageLoading tells the two apart: it is set only after the walk has clicked a link, and clearing
// it here makes one click lead to one further step.
void TopMP3::onPageComplete(const QList<PageAnchor> &anchors)
{
    CollectResultLinks(anchors);
    emit pageCollected();
    if (PageLoading) {
        PageLoading = false;
        m_pageWait.stop();
        // The next step from the event loop, never from inside the browser's callback.
        if (m_walking)
            QTimer::singleShot(0, this, [this] { ClickNextPageLink(); });
    }
}

// An anchor counts as a result when it has a title and a text, its address contains the marker in
// any letter case, and its title begins with the configured text in exact case.
void TopMP3::CollectResultLinks(const QList<PageAnchor> &anchors)
{
    const QString marker = WebSearchSettings::ResultMarker();
    const QString titleStart = WebSearchSettings::ResultTitle();
    ListItemCollection items = ListView1->ListItems();
    for (const PageAnchor &a : anchors) {
        if (a.title.isEmpty())
            continue;
        const QString text = Text::Trim(a.text);
        const QString href = cleanAddress(a.href);
        if (text.isEmpty() || !href.contains(marker, Qt::CaseInsensitive) ||
            a.title.left(titleStart.size()) != titleStart)
            continue;
        // Add gives a null item for a key already listed: each result once.
        ListItem item = items.Add(href.toLower(), text);
        // The key is the address in lower case, so two spellings that differ only in case make one
        // row. The second column keeps the address as the page wrote it, and this is what gets
        // fetched.
        if (item)
            item.setSubItems(1, href);
    }
    fitColumns();
    showCount();
}

void TopMP3::fitColumns()
{
    for (int i = 1; i <= ListView1->ColumnHeaders().Count(); ++i)
        ListView1->ColumnHeaders().Item(i).setWidth(-2);
}

void TopMP3::showCount()
{
    Label1->setText(QString::number(ListView1->ListItems().Count()));
}

// Starts a walk through the result pages. The button stays disabled until endWalk, and a second
// call during a walk does nothing, so the page counter belongs to one walk.
void TopMP3::Command1_Click()
{
    if (m_walking || !WebBrowser1)
        return;
    Command1->setEnabled(false);
    AllPagesDone = false;
    m_walking = true;
    m_walkPages = 0;
    ClickNextPageLink();
}

void TopMP3::ClickNextPageLink()
{
    if (!m_walking || !WebBrowser1)
        return;
    // A service that offers "下一页" for ever still ends the walk.
    if (++m_walkPages > kMaxPagesPerWalk) {
        endWalk();
        return;
    }
    // The answer arrives through a callback, and the walk may have ended by then, hence the second
    // test of m_walking. Waiting begins only once a link was found.
    WebBrowser1->clickAnchorWithText(kNextPage, [this](bool found) {
        if (!m_walking)
            return;
        if (!found) {
            // Set only when a page has no next link. A walk ended by the page limit or by the
            // timeout leaves it false.
            AllPagesDone = true;
            endWalk();
            return;
        }
        PageLoading = true;
        // A page that never completes ends the walk instead of holding it.
        m_pageWait.start(g_pageWaitMs);
    });
}

// The common end for a finished, timed-out or limited walk. A call without a walk only resets the
// wait, so walkEnded goes out once for each walk that ends here.
void TopMP3::endWalk()
{
    m_pageWait.stop();
    PageLoading = false;
    if (!m_walking)
        return;
    m_walking = false;
    Command1->setEnabled(true);
    emit walkEnded();
}

// Finds the first row with an empty state and claims it at once by writing the "analysing" text,
// so the next call passes over it. Returns the row's index counted from 1, or 0 when no row is
// left.
int TopMP3::查找没有下载网址的INDEX()
{
    ListItemCollection items = ListView1->ListItems();
    for (int i = 1; i <= items.Count(); ++i) {
        ListItem item = items.Item(i);
        if (item.SubItems(2).isEmpty()) {
            item.setSubItems(2, kAnalysing);
            return i;
        }
    }
    return 0;
}

// The click only starts the timer, whose ticks do the work. Rows that already have a state are
// skipped, so a later click takes up just the rows added since.
void TopMP3::Command2_Click()
{
    Timer1.start();
}

// Each tick queues up to kRowsPerTick rows, which spreads a long list over several ticks.
// AnalysisBusy keeps a tick from starting inside another one.
void TopMP3::Timer1_Timer()
{
    if (AnalysisBusy)
        return;
    AnalysisBusy = true;
    const QString tmp = QDir(App::Path()).filePath(QStringLiteral("tmp"));
    for (int n = 0; n < kRowsPerTick; ++n) {
        const int index = 查找没有下载网址的INDEX();
        if (index == 0) {
            Timer1.stop();
            fitColumns();
            break;
        }
        ListItem item = ListView1->ListItems().Item(index);
        // Rows are claimed from the top down, so reaching the last row means nothing is left
        // behind it. The timer stops here, the row is still queued below, and the loop then ends
        // on the stopped timer.
        if (index == ListView1->ListItems().Count()) {
            Timer1.stop();
            fitColumns();
        }
        const QString url = item.SubItems(1);
        QString name = Module1::SanitizeFileName(Module1::GetUrlFileName(url, false));
        // An address ending in "/" has an empty file-name part, and the save path needs some name.
        if (name.isEmpty())
            name = QStringLiteral("1.jpg");
        QString folder = Module1::MakeFolderPath(tmp);
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        auto *fetch = new FormXMLDownPIC(this);
        fetch->超时 = 60;
        fetch->timeoutMs = fetchTimeoutMs;
        // Without a folder the path stays wholly empty; a bare file name would otherwise be taken
        // relative to the current directory.
        fetch->保存路径 = folder.isEmpty() ? QString() : folder + name;
        fetch->文件自动重命名 = true;
        fetch->提取网页网址 = true;
        fetch->限制网址含字符 = QString();
        fetch->提取IMG网址 = true;
        fetch->启用反防盗链 = true;
        fetch->RefererUrl = Module1::GetUrlBase(url, false);
        // The fetch writes into its own row, found by identity: once the row is gone (the
        // list cleared, even refilled) the item is null and its writes go nowhere.
        connect(fetch, &FormXMLDownPIC::sizeKnown, this, [item](const QString &t) mutable { item.setSubItems(2, t); });
        // The link found replaces the address in the second column, where Command3_Click reads it.
        // The row's key stays that of the search result, so the same result met again is still
        // refused.
        connect(fetch, &FormXMLDownPIC::linkFound, this, [item](const QString &u) mutable { item.setSubItems(1, u); });
        connect(fetch, &FormXMLDownPIC::statusText, this, [item](const QString &t) mutable { item.setSubItems(2, t); });
        // The analysis rewrites addresses and states: the columns fit them once the last is in.
        connect(fetch, &FormXMLDownPIC::finished, this, [this] {
            // Queued, so the counts are read from the event loop and not in the middle of the
            // fetch's own signal. While the timer runs, more rows may follow and the columns wait.
            if (!Timer1.isActive() && m_fetches.running() == 0 && m_fetches.waiting() == 0)
                fitColumns();
        }, Qt::QueuedConnection);
        // All settings and connections must be in place before this call, since the queue may
        // start the fetch from here on.
        m_fetches.enqueue(fetch, url);
        if (!Timer1.isActive())
            break;
    }
    AnalysisBusy = false;
}

// Hands over only rows whose state is exactly the "analysed" text, so rows still waiting, running
// or failed are left out. paths and names grow together, and equal positions belong to the same
// song.
void TopMP3::Command3_Click()
{
    Command3->setEnabled(false);
    QStringList paths, names;
    const ListItemCollection items = ListView1->ListItems();
    for (int i = 1; i <= items.Count(); ++i) {
        const ListItem item = items.Item(i);
        const QString address = cleanAddress(item.SubItems(1));
        // A page analysed without any link gives nothing to play.
        if (item.SubItems(2) != kAnalysed || address.isEmpty())
            continue;
        paths << address;
        names << Text::Trim(item.Text());
    }
    int added = 0;
    if (MainForm *main = MainForm::instance(); main && !paths.isEmpty()) {
        const int before = main->ListView1->ListItems().Count();
        main->addPathsToPlayList(paths, names);
        // The number reported is what the play list grew by, which may differ from the number of
        // addresses handed over. It stays 0 without a main window or without a finished row.
        added = main->ListView1->ListItems().Count() - before;
    }
    Command3->setEnabled(true);
    emit exported(added);
    MsgBox(QStringLiteral("OK!"), Vb::vbInformation);
}

void TopMP3::Command4_Click()
{
    // The analysis and the fetches of the old rows end first: nothing of theirs reaches the
    // rows that follow.
    Timer1.stop();
    m_fetches.cancelAll();
    // The keys go with the rows, so results listed before can be collected anew.
    ListView1->ListItems().Clear();
    showCount();
}

void TopMP3::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A minimised window keeps its last layout. Otherwise the browser frame changes only in width,
    // and the list takes all the remaining height, with 0 as the floor for small windows.
    if (isMinimized())
        return;
    Picture1->setGeometry(0, 0, std::max(0, width() - twipsToPixels(150)), Picture1->height());
    const int top = ListView1->y();
    ListView1->setGeometry(ListView1->x(), top, std::max(0, width() - twipsToPixels(150)),
                           std::max(0, height() - top - twipsToPixels(80)));
}

void TopMP3::closeEvent(QCloseEvent *e)
{
    Timer1.stop();
    m_fetches.cancelAll();
    // The walk is dropped directly and not through endWalk, so closing sends no walkEnded. A click
    // answer that still arrives finds m_walking false and does nothing.
    m_walking = false;
    m_pageWait.stop();
    PageLoading = false;
    e->accept();
    // Unloading comes last, after the timers and fetches have stopped; nothing may use the
    // window's members behind this call.
    Forms::Unload(this);
}
