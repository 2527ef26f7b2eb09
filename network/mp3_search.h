#pragma once

// TopMP3: the MP3 search window. The user searches with the service's own pages in an
// embedded browser; every page shown adds its result links to ListView1 (once each).
// "全部页面" walks the result pages by their "下一页" link, "提取真实网址" fetches each
// result's intermediate page (PageFetchQueue, six at once) for the real address, and
// "导出到播放列表" adds the analysed rows to the play list through the main window's add
// path (rows and records).
//
//   TopMP3 *w = TopMP3::showWindow();       // the open window, or a new one, maximised
//
// The browser module is loaded only when a service is set (WebSearchSettings); without one
// the window says so and loads nothing.

#include "network/page_fetch.h"
#include "network/search_browser.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class ListView;
class QLabel;
class QPushButton;

class TopMP3 : public QWidget {
    Q_OBJECT
public:
    explicit TopMP3(QWidget *parent = nullptr);
    ~TopMP3() override;

    static TopMP3 *showWindow();

    // Rows added by the analysis per tick, and the page walk's limits.
    static constexpr int kRowsPerTick = 10;
    static constexpr int kMaxPagesPerWalk = 200;
    static int pageWaitMs();
    static void setPageWaitMs(int ms);
    // The time-out of each page fetch (-1: 60 s); tests shorten it.
    int fetchTimeoutMs = -1;

    // ---- design members ----
    QWidget *Picture1 = nullptr;
    SearchBrowser *WebBrowser1 = nullptr; // null without service or module
    ListView *ListView1 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;
    QLabel *Label4 = nullptr, *Label1 = nullptr;
    // What Picture1 says when there is no browser.
    QLabel *LabelNoBrowser = nullptr;
    QTimer Timer1;
    bool PageLoading = false;
    bool AllPagesDone = false;
    bool AnalysisBusy = false;

    void CollectResultLinks(const QList<PageAnchor> &anchors);
    int 查找没有下载网址的INDEX();
    void Timer1_Timer();
    void Command1_Click(); // 全部页面
    void Command2_Click(); // 提取真实网址
    void Command3_Click(); // 导出到播放列表
    void Command4_Click(); // 清空列表
    bool walking() const { return m_walking; }
    PageFetchQueue &fetches() { return m_fetches; }

signals:
    void pageCollected();
    void walkEnded();
    void exported(int rows);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void loadBrowser();
    void onPageComplete(const QList<PageAnchor> &anchors);
    void ClickNextPageLink();
    void endWalk();
    void fitColumns();
    void showCount();

    PageFetchQueue m_fetches;
    std::unique_ptr<SearchBrowser> m_browser;
    QTimer m_pageWait;
    bool m_walking = false;
    int m_walkPages = 0;
};
