#include "library/album_rows.h"

#include "core/module1.h"
#include "library/tags/byte_source.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/text.h"

namespace {

const QString kNetworkIconKey = QStringLiteral("网络通用文件");

} // namespace

AlbumRows::AlbumRows()
    // Sizes a probe or an earlier version stored: digits with grouping and a decimal point.
    : m_number(QStringLiteral("^[0-9,]*\\.?[0-9]+$|^[0-9][0-9,]*\\.?$"))
{
}

bool AlbumRows::readsAsNumber(const QString &text) const
{
    return m_number.match(text).hasMatch();
}

void AlbumRows::take(const ModuleDataBase::MediaRecord &r)
{
    m_batch.counted = ++m_counted;
    const QString path = storedPath(r.文件路径网址);
    const QString name = Text::Trim(r.文件名);
    if (path.isEmpty() || name.isEmpty())
        return;
    const QString type = Text::Trim(r.文件类型);
    const QString size = Text::Trim(r.文件大小);
    AlbumRow row;
    row.item.key = path;
    row.item.text = name;
    row.item.tag = r.id;
    if (!isLocalKey(path)) {
        row.item.subItems = {readsAsNumber(size) ? size : QString(), type};
        row.item.smallIcon = kNetworkIconKey;
    } else if (!ModuleMusic::isRegularFile(path)) {
        // Something else stands under the name (a pipe, a folder, a link to nothing): the
        // row stays in sight with its record, so the list and the file count agree; playing
        // passes over it.
        if (!path.startsWith(QLatin1Char('/')) || nameIsFree(path)) {
            // Only a file that is gone from a folder that is there loses its record.
            m_gone.noteIfFolderCanTell(r.id, path);
            return;
        }
        row.item.subItems = {size, type};
    } else {
        row.item.subItems = {size, type};
        row.fileIcon = true;
        row.extension = Module1::GetFileExtension(path);
    }
    m_batch.rows.push_back(std::move(row));
}

AlbumRowBatch AlbumRows::takeBatch()
{
    AlbumRowBatch batch = std::move(m_batch);
    m_batch = AlbumRowBatch();
    m_batch.counted = m_counted;
    return batch;
}

void appendAlbumRows(MainForm &form, AlbumRowBatch &batch)
{
    std::vector<NewListItem> items;
    items.reserve(batch.rows.size());
    for (AlbumRow &row : batch.rows) {
        if (row.fileIcon)
            row.item.smallIcon = form.fileIconKey(row.item.key, row.extension);
        items.push_back(std::move(row.item));
    }
    // A row whose key is already in the list is passed over; its record stays.
    form.ListView1->listModel()->appendMany(items);
}
