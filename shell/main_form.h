#pragma once

// The main window. One class whose members belong to four subsystems: the frame, start-up,
// exit and window menus are defined in shell/ (main_form*.cpp); the album tree, play-lists
// and list commands in library/ (main_form_albums.cpp, main_form_play_list.cpp,
// main_form_list_commands.cpp, main_form_adding.cpp and the list_*.cpp files); engine
// choice, transport and auto-advance in playback/ (engine_choice.cpp, main_form_playback.cpp,
// main_form_transport.cpp, main_form_volume.cpp); the transfer slots, downloads, probes and
// web search in network/ (main_form_slots.cpp, main_form_downloads.cpp, probes.cpp,
// main_form_web_search.cpp).

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class ImageControl;
class ListView;
class TreeView;
class StatusBar;
class ProgressBar;
class ImageList;
class CommonDialog;
class SSTab;
class ucSlider;
class Node;
class QLabel;
class QSlider;
class Downloader;
class WebFileSizeTest;

namespace ModuleDataBase {
class EntryInsertCursor;
}

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    // The running main window, or nullptr.
    static MainForm *instance();

    // ---- Start-up and exit (shell) ----
    void Form_Load();                 // the load sequence; run once by FormLogin
    void 命令行播放(const QString &文件路径);
    bool ExitFlag = false;
    void menu退出_Click();
    void menu退出Orvenda_Click();
    void TimerExit_Timer();
    // Runs the shutdown: from the exit timer, or at the end of the desktop session
    // (sessionEnd: no compaction).
    void shutdown(bool sessionEnd);
    bool shutdownDone() const { return m_shutdownDone; }
    // The steps the shutdown ran, in order (read by tests).
    QStringList exitSteps;
    // The description of every failed load step, in order (read by tests).
    QStringList loadFailures;
    // Replaces a load step's body in tests (by step number 1..17) to make it fail.
    std::function<void(int step)> loadStepHook;

    // ---- Layout (shell) ----
    void Form_Resize();
    void 调整播放列表大小();
    void Picture_Bar_MouseMove(int button, double x);
    void Picture_Bar_MouseUp();
    void buildFrameImages();
    void ImgClose_Click();
    void ImgMax_Click();
    void ImgMin_Click();
    void lblTitle_DblClick();
    void positionProgressBar();
    // Window size as the layout rules see it (twips, frame included).
    int formWidthTwips() const;
    int formHeightTwips() const;

    // ---- Shared window state ----
    bool 音乐进度条按下() const { return m_progressHeld; }
    void set音乐进度条按下(bool held) { m_progressHeld = held; }
    QObject *VolumeMixer = nullptr;
    long SavedSpeakerVolume = 0;
    long PlayIndex = 0;
    QString PlayingKey;
    bool StopFlag = false;
    std::array<QString, 12> DownloadUrl{};
    std::array<QString, 12> DownloadSavePath{};
    std::array<long, 12> DownloadListIndex{};
    long DownloadSlotCount = 0;
    std::array<QString, 12> ProbeUrl{};
    std::array<long, 12> ProbeListIndex{};
    long ProbeSlotCount = 0;
    long AlbumNodeIndex = 0;
    bool ListDragActive = false;

    // ---- Controls ----
    QWidget *Client = nullptr;
    ImageControl *Picture_Left = nullptr;
    ImageControl *Picture_right = nullptr;
    ImageControl *Picture_Bar = nullptr;
    QWidget *PictureCback = nullptr;
    TreeView *TreeView1 = nullptr;
    SSTab *SSTab1 = nullptr;
    ListView *ListView1 = nullptr;
    ListView *ListView2 = nullptr;
    StatusBar *StatusBar1 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;
    ImageList *ImageList_TV = nullptr;
    ImageList *iml16 = nullptr;
    ImageList *ImageListPlay = nullptr;
    ImageList *ImageListStop = nullptr;
    ImageList *ImageListNext = nullptr;
    ImageList *ImageListMute = nullptr;
    ImageControl *Image1 = nullptr;  // play/pause
    ImageControl *Image2 = nullptr;
    ImageControl *Image3 = nullptr;  // previous
    ImageControl *Image4 = nullptr;  // next
    ImageControl *Image5 = nullptr;  // stop
    ImageControl *Image6 = nullptr;  // mute
    ImageControl *Image7 = nullptr;
    ImageControl *Image8 = nullptr;
    ImageControl *Image9 = nullptr;
    ImageControl *Image10 = nullptr;
    ImageControl *Image11 = nullptr; // add menu
    QLabel *LabelFileName = nullptr;
    ucSlider *ucSliderProgress = nullptr;
    QSlider *vsVolume = nullptr;
    QSlider *Slider_VL = nullptr;
    QSlider *Slider_VR = nullptr;
    QLabel *Label11 = nullptr; // "左声道音量"
    QLabel *Label1 = nullptr;  // "右声道音量"
    // The drawn title bar's pictures and caption (they lie beneath the tab control).
    ImageControl *ImgClose = nullptr;
    ImageControl *ImgMax = nullptr;
    ImageControl *ImgMin = nullptr;
    QLabel *lblTitle = nullptr;
    // The title bar's pictures in the band above the client area: left cap, stretched tile,
    // right cap (shell/skin.h).
    ImageControl *imgTitleLeft = nullptr, *imgTitleMain = nullptr, *imgTitleRight = nullptr;
    QTimer Timer1;
    QTimer Timer_DownLoad;
    QTimer Timer_Test;
    QTimer TimerExit;
    QSystemTrayIcon *TrayIcon = nullptr;
    // The hidden file list's pattern (the disc commands set their own).
    QString File1Pattern;

    // ---- Menus (captions as the user sees them) ----
    QMenu *menu网络搜索 = nullptr;
    QAction *menu搜索TopMp3 = nullptr, *menu搜索歌词 = nullptr, *menu退出 = nullptr;
    QMenu *menu专集列表 = nullptr;
    QAction *menu添加专集 = nullptr, *menu删除专集 = nullptr, *menu重命名 = nullptr, *menu查找2 = nullptr;
    QMenu *menu文件列表 = nullptr;
    QMenu *menu加入 = nullptr;
    QAction *menu加入网址 = nullptr, *menu加入文件 = nullptr, *menu从剪贴板添加文件 = nullptr, *menu搜索文件 = nullptr;
    QMenu *menu播放工具 = nullptr;
    QAction *menu自动播放l1 = nullptr, *menu用WindowsMedia播放 = nullptr, *menu用RealOne播放 = nullptr,
            *menu用QuickTime播放 = nullptr, *menu用DVD播放 = nullptr;
    QMenu *menu选中 = nullptr;
    QAction *menu选中全部红色项 = nullptr, *menu选中全部 = nullptr, *menu选中指定类型文件 = nullptr;
    QMenu *menu清除 = nullptr;
    QAction *menu清除选中项 = nullptr, *menu清除不存在的磁盘文件项 = nullptr, *menu清除所有网络文件 = nullptr,
            *menu清空播放列表 = nullptr;
    QMenu *menu删除 = nullptr;
    QAction *menu彻底删除 = nullptr, *menu删除到回收站 = nullptr;
    QMenu *menu复制移动 = nullptr;
    QAction *menu复制文件到 = nullptr, *menu复制网址 = nullptr, *menu移动文件到 = nullptr;
    QMenu *menu导入导出 = nullptr;
    QAction *menu导入网址列表l2 = nullptr, *menu导出网址列表l2 = nullptr;
    QMenu *menu查找 = nullptr;
    QAction *menu在当前专辑中查找 = nullptr, *menu在所有专辑中查找 = nullptr;
    QAction *menu标明疑似相同文件 = nullptr;
    QMenu *menu音乐文件信息 = nullptr;
    QAction *menu显示音乐文件信息 = nullptr, *menu显示MP3和WMA文件信息 = nullptr;
    QAction *menu自动列宽显示 = nullptr, *menu打开文件所在文件夹 = nullptr;
    QMenu *menu探测 = nullptr;
    QAction *menu探测当前网络文件大小 = nullptr, *menu停止探测 = nullptr, *menu探测所有网络文件大小 = nullptr,
            *menu停止探测所有文件 = nullptr;
    QMenu *menu下载0 = nullptr;
    QAction *menu下载 = nullptr, *menu停止下载指定文件 = nullptr, *menu下载所有网络文件 = nullptr,
            *menu停止下载所有文件 = nullptr;
    QMenu *menu设置 = nullptr;
    QAction *menu文件类型管理 = nullptr, *menu设置文件关联 = nullptr, *menu标题栏颜色 = nullptr,
            *menu隐藏不含图像的播放窗口 = nullptr;
    std::array<QAction *, 5> menu播放方式{}; // elements 1 to 4
    QMenu *menu文件 = nullptr;
    QAction *menu播放所有光盘的VCD = nullptr, *menu播放所有光盘的MP3 = nullptr, *menu播放所有光盘的CD = nullptr,
            *menu播放DVD光盘 = nullptr;
    QMenu *menu播放控制 = nullptr;
    QAction *menu显示播放界面 = nullptr, *menu播放上一首 = nullptr, *menu播放 = nullptr, *menu播放下一首 = nullptr,
            *menu停止播放所有文件 = nullptr, *menu退出Orvenda = nullptr;
    QMenu *menu帮助 = nullptr;
    QAction *menu关于 = nullptr, *menu使用说明 = nullptr, *menu查看最新版本 = nullptr, *menu软件作者网站 = nullptr,
            *menu作者的其他软件 = nullptr, *menu给作者提建议 = nullptr, *menu定制软件 = nullptr;
    QMenu *menu播放LV2 = nullptr;
    QAction *menu自动选择模块播放2 = nullptr, *menu用WindowsMedia模块播放LV2 = nullptr,
            *menu用Real模块播放LV2 = nullptr, *menu用QuickTime模块播放LV2 = nullptr, *menu清空列表LV2 = nullptr;

    // ---- Menus that open windows and pages (shell) ----
    void menu显示播放界面_Click();
    void openMakerPage(const QString &settingKey);
    void menu给作者提建议_Click();
    // The feedback mail link (built separately so it can be checked).
    static QString feedbackMailLink(const QString &to, const QString &cc, const QString &bcc);

    // ---- Web search windows (network/main_form_web_search.cpp) ----
    void connectWebSearchMenus();
    void menu搜索TopMp3_Click();
    void menu搜索歌词_Click();

    // ---- Tray (shell) ----
    void trayActivated(int reason);

    // ---- Library (library/main_form_library.cpp) ----
    void InitListIcons();
    void 加载TV列表();
    void 保存TV列表();
    void 清空第一个专辑();
    // Compacts the media database without messages (the last step of the exit).
    void compactDatabaseAtExit();
    // Sets DbPath to the database of the program data folder.
    void setDatabasePath();
    // Once the window is up: the quick check of music.dat, and the one message when damaged.
    void checkDatabaseAfterShow();
    void TreeView1_NodeClick(const Node &node);
    void 加载数据库专辑到LV列表(const QString &专辑名);
    // The file-count panel: "文件数：" and the number of rows of the play list.
    void updateFileCountPanel();
    // Whether the album tree was read from the database (else exit leaves the tables alone).
    bool albumTreeFromDatabase = false;
    // Album tree commands (library/main_form_albums.cpp).
    bool 专辑是已经存在(const QString &s, int 除去Index) const;
    void menu添加专集_Click();
    void menu删除专集_Click();
    void menu重命名_Click();
    void 修改选中项的专辑名称(const QString &新专辑名);
    void 删除选中项的数据库记录();
    void RemoveSelectedListItems();
    // Rows dragged from the play list dropped on the highlighted album node.
    void TreeView1_OLEDragDrop();
    // A transfer check tests can replace; empty = TransferBusyGuard().
    std::function<bool()> transferBusyOverride;
    bool libraryTransferBusy();
    // Play-list rows (library/main_form_play_list.cpp).
    // The path cleaned in place; the 1-based row whose Key equals it, or 0.
    int 在LV1中查找文件路径(QString &路径) const;
    // Adds a file or address to the current album through cursor; the row's index or 0.
    // name (when given) is shown and stored instead of the name taken from the path.
    int 本地文件加入播放列表(QString &路径, ModuleDataBase::EntryInsertCursor *rs, const QString &name = QString());
    void AddFileListBoxToPlayList();
    // The hidden file list's folder (its pattern is File1Pattern).
    QString File1Path;
    // File-type icons (library/main_form_icons.cpp).
    void GetIcon(const QString &filename, const QString &FileTypeName);
    // The key of the cached image for a type name (any letter case), or "".
    QString iconKeyFor(const QString &typeName) const;
    // The image key for an existing file of extension ext (adds the image when needed).
    QString fileIconKey(const QString &path, const QString &ext);
    // Adding entries (library/main_form_adding.cpp).
    void ListView1_OLEDragDrop(const QStringList &files);
    void menu从剪贴板添加文件_Click();
    void menu加入网址_Click();
    // Adds a batch of paths in one database operation; gives the last row index (or 0).
    // Paths it does not add are told (tellRefused), unless the caller chose them by pattern.
    int addPathsToPlayList(const QStringList &paths, const QStringList &names = {}, bool tellRefused = true);
    // Tag columns and remarks (library/main_form_tags.cpp).
    void ShowItemMusicInfo(int &index); // 1-based row of ListView1
    void 显示音乐文件信息();
    void menu显示MP3和WMA文件信息_Click();
    QString 读取MP3的TAG信息(const QString &文件名);
    // ok (when given) is false when the file could not be read as ASF.
    QString 读取WMA文件的TAG信息(const QString &文件名, bool *ok = nullptr);
    // Play-list commands (library/list_*.cpp; the work is in ListCommands and ListTextFile).
    void connectListCommandHandlers();
    void ListView1_AfterLabelEdit(bool &Cancel, QString &NewString);
    void ListView1_Click();
    void ListView1_ColumnClick(int column); // 1-based column
    void ListView1_KeyDown(int &KeyCode, int Shift);
    void ListView2_BeforeLabelEdit(bool &Cancel);
    void ListView2_MouseDown(int Button, int Shift, int X, int Y);
    void menu自动列宽显示_Click();
    void menu标明疑似相同文件_Click();
    void menu选中全部_Click();
    void menu选中全部红色项_Click();
    void menu选中指定类型文件_Click();
    void menu彻底删除_Click();
    void menu清除选中项_Click();
    void menu清除不存在的磁盘文件项_Click();
    void menu清除所有网络文件_Click();
    void menu清空播放列表_Click();
    void menu删除到回收站_Click();
    // Sends the files to the trash one by one; the number that stayed where they were.
    int 删除到回收站(const QStringList &sFiles, QString *lastError = nullptr);
    void menu打开文件所在文件夹_Click();
    void menu复制网址_Click();
    void menu清空列表LV2_Click();
    void menu复制文件到_Click();
    void menu移动文件到_Click();
    void menu在当前专辑中查找_Click();
    void menu在所有专辑中查找_Click();
    void menu导出网址列表l2_Click();
    void menu导入网址列表l2_Click();
    void 导入LV2反(const QString &文件路径);
    void 导入文件到播放列表(const QString &文件路径);
    bool 保存播放列表到文件(const QString &文件路径);
    // The common dialog of the list import and export (its Flags carry from one to the other).
    CommonDialog *CD1 = nullptr;
    // The save-folder picker of copy and move: sets LastFolderPath and SaveFolderChosen.
    std::function<void()> showSaveFolderPicker;
    // Per-window state of the library code (type names, icon keys, drag state).
    struct LibraryState;
    std::shared_ptr<LibraryState> m_library;
    LibraryState &library();

    // ---- Playback (playback/main_form_playback.cpp) ----
    void 自动选择播放器播放(QString &文件或网址);
    void 开始播放();
    void 音量显示();
    void Image6_Click();
    // Volume and balance (playback/main_form_volume.cpp).
    void connectVolumeHandlers();
    void SetLR(int32_t l, int32_t R);
    void GetLR(int32_t &l, int32_t &R);
    bool SetAudioOnOff(bool AudioOff);
    void vsVolume_Change();
    void vsVolume_Scroll();
    void vsVolume_MouseMove();
    void Slider_VL_Scroll();
    void Slider_VR_Scroll();
    QLabel *Label10 = nullptr; // "主音量：" and the percentage
    void 卸载所有窗口();
    void Timer1_Timer();
    // Engine choice and forced engines (playback/engine_choice.cpp). An entry started from
    // ListView2 passes it as `source`, so a missing file marks the selected ListView2 row.
    void 自动选择播放器播放(QString &文件或网址, ListView *source);
    void ListView1_DblClick();
    void ListView2_DblClick();
    void 卸载所有播放窗口();
    void PlayQT(const QString &url);
    void PlayItemWithQuickTime(ListView *list);
    void PlayItemWithReal(ListView *list);
    void PlayItemWithWindowsMedia(ListView *list);
    void PlayItemWithDvd();
    // True while an engine choice runs: a Timer1 tick then starts nothing.
    bool engineChoiceRunning = false;
    // True while auto-advance starts an entry: its failures are no reason for a modal box.
    bool autoAdvanceStart = false;
    // Auto-advance and play modes (playback/main_form_playback.cpp).
    void connectPlaybackHandlers();
    void menu播放上一首_Click();
    void menu播放下一首_Click();
    void menu停止播放所有文件_Click();
    void menu播放方式_Click(int index);
    void menu隐藏不含图像的播放窗口_Click();
    // The random source of the random play mode, r in [0, 1); tests replace it.
    std::function<double()> randomSource;
    // Transport bar (playback/main_form_transport.cpp).
    void buildTransportImages();
    // Fits the transport bar's controls to the width of its panel.
    void layoutTransportPanel();
    // The volume and balance sliders with their labels along the bottom of the bar.
    void layoutVolumeRow();
    void Image1_Click();
    void transportMouseDown(ImageControl *button);
    void transportMouseMove(ImageControl *button);
    void ucSliderProgress_MouseDown();
    void ucSliderProgress_MouseUp();

    // ---- Network (network/main_form_slots.cpp, network/main_form_downloads.cpp) ----
    // The two slot pools: reset, first idle slot, URL in the pool, any busy, slot of a URL,
    // stop the transfer of a ListView1 row.
    void 预置所有下载DL();
    int 找出闲置下载Dl();
    bool 找出是否在下载中(const QString &网址);
    bool 判断是否有文件在下载中();
    int 从下载网址找下载器编号(const QString &网址);
    void 停止下载(long lvINDEX);
    // Stops the download in a busy slot and marks row (the stop-all command goes by slot).
    void stopDownloadSlot(int slot, long row);
    void 预置所有TEST();
    int 找出闲置TEST();
    bool 找出是否在TEST中(const QString &网址);
    bool 判断是否有文件在TEST中();
    int 从TEST网址找TEST编号(const QString &网址);
    void 停止TEST(long lvINDEX);
    // Whether any download or size probe runs: list commands that move rows refuse then.
    bool TransferBusyGuard() { return 判断是否有文件在下载中() || 判断是否有文件在TEST中(); }
    void menu停止下载所有文件_Click();
    // Downloads (network/main_form_downloads.cpp). 信息提示 false: silent (the batch).
    bool 下载单个文件(long lIndex, bool 信息提示);
    void menu下载_Click();
    void menu停止下载指定文件_Click();
    void menu下载所有网络文件_Click();
    void Timer_DownLoad_Timer();
    void Downloader_song_DownloadProgress(int Index, qint64 CurBytes, qint64 MaxBytes, const QString &SaveFile);
    void Downloader_song_DownloadError(int Index, const QString &SaveFile);
    void Downloader_song_DownloadComplete(int Index, qint64 MaxBytes, const QString &SaveFile);
    // Makes the control of download slot index, its events routed to the handlers above.
    Downloader *newDownloader(int index);
    // Size probes (network/probes.cpp). 信息提示 false: silent (the batch).
    bool 探测单个网络文件大小(long lIndex, bool 信息提示);
    void menu探测当前网络文件大小_Click();
    void menu停止探测_Click();
    void menu探测所有网络文件大小_Click();
    void menu停止探测所有文件_Click();
    void Timer_Test_Timer();
    void WebFileSizeTest1_TestCompelete(int Index);
    WebFileSizeTest *newProbe(int index);
    void connectProbeHandlers();
    // Stops the probe in a busy slot and marks row.
    void stopProbeSlot(int slot, long row);
    void connectNetworkHandlers();
    // The control arrays of the slots and the pools over them (network/transfer_state.h).
    struct TransferState;
    TransferState &transfers();
    std::shared_ptr<TransferState> m_transfers;

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildControls();
    void buildMenus();
    void sayWhenMenuItemsDoNothing();
    void buildTransportPanel();
    void connectShellHandlers();
    void connectPageMenus();
    void runLoadStep(int step, const std::function<void()> &body);
    void recordExitStep(const QString &name, const std::function<void()> &body);

    bool m_progressHeld = false;
    QString m_databasePath;
    bool m_shutdownDone = false;
};
