#pragma once

// CommonDialog: file open and save dialogs with the VB filter syntax.
//   CommonDialog cd;  cd.setFilter("音乐|*.mp3;*.wma|All|*.*");  cd.setFilterIndex(1);
//   cd.setFlags(Cdl::cdlOFNAllowMultiselect | Cdl::cdlOFNFileMustExist);  cd.setInitDir(dir);
//   if (cd.ShowOpen()) { cd.FileName(); cd.FileNames(); cd.FilterIndex(); }
//   ShowOpen/ShowSave give false when cancelled: FileName stays as it was, and with
//   CancelError set, Error() == Cdl::cdlCancel (32755) until the next Show.
//   Several files chosen: FileName = folder + '\0' + name + '\0' + name ..., FileNames() = full
//   paths, Folder() and FileTitles() their parts. One file: FileName = its full path.
//   ShowSave adds DefaultExt to a name without an extension; Overwrite is only asked with
//   cdlOFNOverwritePrompt. Filters match without regard to letter case, as on the original
//   platform ("*.*" is every file).
// Tests answer dialogs with CommonDialogTestHook; while MsgBoxTestHook is installed and no
// answer is queued a dialog is cancelled, so no dialog ever waits for a person in a test.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Cdl {
constexpr int cdlOFNReadOnly = 0x1;
constexpr int cdlOFNOverwritePrompt = 0x2;
constexpr int cdlOFNHideReadOnly = 0x4;
constexpr int cdlOFNNoChangeDir = 0x8;
constexpr int cdlOFNAllowMultiselect = 0x200;
constexpr int cdlOFNPathMustExist = 0x800;
constexpr int cdlOFNFileMustExist = 0x1000;
constexpr int cdlOFNCreatePrompt = 0x2000;
constexpr int cdlOFNExplorer = 0x80000;
constexpr int cdlCancel = 32755;
} // namespace Cdl

struct CommonDialogRequest {
    bool save = false;
    QString title;
    QString filter;          // as the caller gave it
    QStringList nameFilters; // as the dialog shows it
    int filterIndex = 1;
    QString initDir;
    QString fileName;
    QString defaultExt;
    int flags = 0;
};

struct CommonDialogAnswer {
    QStringList paths; // empty: Cancel
    int filterIndex = 0; // 1-based filter chosen; 0 keeps the request's
};

class CommonDialogTestHook {
public:
    static void Install();
    static void Uninstall();
    static bool IsInstalled(); // also while MsgBoxTestHook is installed
    static void QueueAnswer(const CommonDialogAnswer &answer);
    static void QueueCancel() { QueueAnswer(CommonDialogAnswer()); }
    static void SetHandler(std::function<CommonDialogAnswer(const CommonDialogRequest &)> handler);
    static QList<CommonDialogRequest> Records();
    static void Clear();
};

class CommonDialog : public QObject {
    Q_OBJECT
public:
    explicit CommonDialog(QObject *parent = nullptr);

    QString Filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }
    int FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index) { m_filterIndex = index; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    QString FileTitle() const;
    QStringList FileNames() const { return m_fileNames; }
    QString Folder() const;
    QStringList FileTitles() const;
    QString InitDir() const { return m_initDir; }
    void setInitDir(const QString &dir) { m_initDir = dir; }
    QString DialogTitle() const { return m_title; }
    void setDialogTitle(const QString &title) { m_title = title; }
    QString DefaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    int Flags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    bool CancelError() const { return m_cancelError; }
    void setCancelError(bool on) { m_cancelError = on; }
    int Error() const { return m_error; }
    // The window the dialog belongs to.
    void setParentWidget(QWidget *parent) { m_parentWidget = parent; }

    bool ShowOpen();
    bool ShowSave();

    // "desc|*.a;*.b|All|*.*" -> {"desc (*.[aA] *.[bB])", "All (*)"}.
    static QStringList nameFilters(const QString &vbFilter);

private:
    bool show(bool save);
    CommonDialogAnswer runDialog(const CommonDialogRequest &request);

    QString m_filter;
    int m_filterIndex = 1;
    QString m_fileName;
    QStringList m_fileNames;
    QString m_initDir;
    QString m_title;
    QString m_defaultExt;
    int m_flags = 0;
    bool m_cancelError = false;
    int m_error = 0;
    QWidget *m_parentWidget = nullptr;
};
