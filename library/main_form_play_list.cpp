// The play list's rows: loading an album into ListView1, adding one path as a row and a
// record, a folder listing without records, and removing the selected rows.
#include "library/main_form_library_state.h"

#include "core/c_file_info.h"
#include "core/module1.h"
#include "library/module_database.h"
#include "library/progress_pacer.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/text.h"
#include "shell/type_lists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString kNetworkIconKey = QStringLiteral("网络通用文件");

bool regularFileSize(const QString &path, qint64 &bytes)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bytes = qint64(st.st_size);
    return true;
}

} // namespace

QString cleanPath(const QString &path)
{
    QString p = path;
    for (QChar c : {QChar(0), QChar(u'\r'), QChar(u'\n')})
        if (p.contains(c))
            p.remove(c);
    // A local name may end in a blank: only blanks that name no file go.
    if (p.startsWith(QLatin1Char(' ')) || p.endsWith(QLatin1Char(' ')))
        p = storedPath(p);
    if (p.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        p = QUrl(p).toLocalFile();
    return p;
}

QString storedPath(const QString &path)
{
    return isLocalKey(path) ? Module1::trimUnlessNamed(path) : Text::Trim(path);
}

bool isLocalKey(const QString &key)
{
    return key.startsWith(QLatin1Char('/')) || key.startsWith(QLatin1String("\\\\")) ||
           key.mid(1, 2) == QLatin1String(":\\");
}

QString displayNameOf(const QString &path)
{
    // An address is shown whole: its last part alone ("live", "index.asp") often says
    // nothing. Only a "\\" in it still cuts, as it did for Windows paths written as addresses.
    qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    if (isLocalKey(path))
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString playListKeyFold(const QString &key)
{
    // Paths on Linux name other files in other letter case; an address's scheme and host do
    // not, so those two parts of it are compared without case. The path, the query and any
    // user name stay as they are: web servers tell them apart.
    if (isLocalKey(key))
        return key;
    const qsizetype schemeEnd = key.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return key;
    for (qsizetype i = 0; i < schemeEnd; ++i) {
        const QChar c = key.at(i);
        const bool allowed = c.isLetter() || (i > 0 && (c.isDigit() || c == u'+' || c == u'-' || c == u'.'));
        if (c.unicode() > 0x7f || !allowed)
            return key;
    }
    const qsizetype authority = schemeEnd + 3;
    qsizetype end = authority;
    while (end < key.size() && key.at(end) != u'/' && key.at(end) != u'?' && key.at(end) != u'#')
        ++end;
    const qsizetype at = key.lastIndexOf(QLatin1Char('@'), end - 1);
    const qsizetype host = at >= authority ? at + 1 : authority;
    QString folded = key;
    for (qsizetype i = 0; i < end; ++i) {
        if (i >= schemeEnd && i < host)
            continue;
        const QChar c = folded.at(i);
        if (c.unicode() < 0x80 && c.isUpper())
            folded[i] = c.toLower();
    }
    return folded;
}

bool folderCanTell(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    // An empty folder is what an unmounted disk leaves as its mount point.
    return !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool nameIsFree(const QString &path)
{
    // lstat, not stat: a link whose target is gone (an unmounted disk, a removed folder
    // it pointed into) still stands under the name, and its entry is not lost with it.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

bool fileSurelyGone(const QString &path)
{
    // Windows paths from old lists name nothing here; they are never judged gone.
    if (!path.startsWith(QLatin1Char('/')) || !nameIsFree(path))
        return false;
    return folderCanTell(QFileInfo(path).absolutePath());
}

void GoneRecords::noteIfFolderCanTell(qint64 id, const QString &path)
{
    // Windows paths from old lists name nothing here; they are never judged gone.
    if (!path.startsWith(QLatin1Char('/')))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    auto known = m_folderCanTell.constFind(folder);
    if (known == m_folderCanTell.constEnd())
        known = m_folderCanTell.insert(folder, folderCanTell(folder));
    if (*known)
        m_ids.push_back(id);
}

void GoneRecords::deleteAll(ModuleDataBase::DbConnection &conn)
{
    if (m_ids.empty())
        return;
    Sql::Transaction tx(conn.sql());
    for (qint64 id : m_ids)
        ModuleDataBase::DeleteEntry(conn, id);
    tx.commit();
    m_ids.clear();
}

void MainForm::updateFileCountPanel()
{
    StatusBar1->Panels().Item(3)->setText(QStringLiteral("文件数：") + QString::number(ListView1->ListItems().Count()));
}

PlayListLoader &playListLoader(MainForm &form)
{
    MainForm::LibraryState &state = form.library();
    if (!state.playListLoader)
        state.playListLoader = std::make_unique<PlayListLoader>(form);
    return *state.playListLoader;
}

void finishAlbumLoad(MainForm &form)
{
    if (const auto &loader = form.library().playListLoader)
        loader->finish();
}

void MainForm::加载数据库专辑到LV列表(const QString &专辑名)
{
    if (专辑名.isEmpty())
        return;
    playListLoader(*this).load(专辑名);
}

int MainForm::在LV1中查找文件路径(QString &路径) const
{
    路径 = cleanPath(路径);
    return ListView1->listModel()->rowOfKey(路径) + 1;
}

int MainForm::本地文件加入播放列表(QString &路径, ModuleDataBase::EntryInsertCursor *rs, const QString &name)
{
    int result = 在LV1中查找文件路径(路径);
    const QString ext = Module1::GetFileExtension(路径);
    const bool playable = !ext.isEmpty() && Module1::AllTypes.contains(ext, Qt::CaseInsensitive);
    // A row shown without a record (an imported list's) is not in the album yet: the add
    // stores it and gives that row its record.
    const int unkept = result > 0 && rs && rs->isOpen() &&
                               ListView1->listModel()->tag(result - 1).toLongLong() <= 0
                           ? result - 1
                           : -1;
    if ((result == 0 || unkept >= 0) && playable) {
        ModuleDataBase::MediaRecord record;
        QString icon;
        bool found = true;
        if (!isLocalKey(路径)) {
            icon = kNetworkIconKey;
        } else if (qint64 bytes = 0; regularFileSize(路径, bytes)) {
            // One stat per file; the type name and icon come from the extension, asked once per run.
            record.文件大小 = CFileInfo::FormatFileSize(bytes);
            icon = fileIconKey(路径, ext);
        } else {
            found = false;
        }
        if (found) {
            record.专辑名 = Module1::CurrentAlbum;
            record.文件名 = name.isEmpty() ? displayNameOf(路径) : name;
            record.文件路径网址 = 路径;
            record.文件类型 = ext;
            // The record first: a row appears only with an id its record really has, and a
            // record that cannot be stored adds no row.
            const bool stored = rs && rs->isOpen();
            if (unkept >= 0) {
                ListViewModel *model = ListView1->listModel();
                record.文件名 = model->row(unkept).text;
                record.文件路径网址 = model->row(unkept).key;
                if (ModuleDataBase::InsertMediaRecord(*rs, record) > 0)
                    model->setTag(unkept, record.id);
            } else if (!stored || ModuleDataBase::InsertMediaRecord(*rs, record) > 0) {
                ListViewModel *model = ListView1->listModel();
                const int row = model->append(路径, record.文件名, icon);
                if (row >= 0) {
                    model->setSubItem(row, 1, record.文件大小);
                    model->setSubItem(row, 2, ext);
                    if (stored)
                        model->setTag(row, record.id);
                    result = row + 1;
                }
            }
        }
    }
    // A batch writes the panels once at its end.
    if (!library().batchAdding) {
        updateFileCountPanel();
        StatusBar1->Panels().Item(2)->setText(QString());
    }
    return result;
}

void MainForm::AddFileListBoxToPlayList()
{
    // The listing's rows are compared with the whole album's.
    finishAlbumLoad(*this);
    QString folder = File1Path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QStringList patterns = File1Pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QDir dir(folder);
    dir.setNameFilters(patterns);
    const QStringList names = folder.size() > 1 ? dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase) : QStringList();
    ListViewModel *model = ListView1->listModel();
    if (!names.isEmpty()) {
        ProgressPacer progress(ProgressBar1, int(names.size()));
        int n = 0;
        for (const QString &name : names) {
            progress.advance(++n);
            const QString path = folder + name;
            if (model->containsKey(path))
                continue;
            CFileInfo info;
            info.setFullPathName(path);
            GetIcon(path, info.TypeName());
            const int row = model->append(path, name, iconKeyFor(info.TypeName()));
            if (row < 0)
                continue;
            model->setSubItem(row, 1, CFileInfo::FormatFileSize(info.FileSize()));
            model->setSubItem(row, 2, info.FileExtension());
        }
    }
    ProgressBar1->setValue(0);
    updateFileCountPanel();
    StatusBar1->Panels().Item(2)->setText(QString());
}

void MainForm::RemoveSelectedListItems()
{
    ListViewModel *model = ListView1->listModel();
    std::vector<int> rows;
    rows.reserve(size_t(model->selectedCount()));
    const int count = model->count();
    ProgressPacer progress(ProgressBar1, count);
    for (int r = 0; r < count; ++r) {
        progress.advance(r);
        if (model->row(r).selected)
            rows.push_back(r);
    }
    ListView1->setUpdatesEnabled(false);
    model->removeRows(rows);
    ListView1->setUpdatesEnabled(true);
    ProgressBar1->setValue(0);
    updateFileCountPanel();
}
