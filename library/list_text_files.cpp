// List text files: the play list written to a text file (full or addresses only) and read
// back, fields joined by "->".
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "core/c_file_info.h"
#include "core/module1.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/text.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ListTextFile {

namespace {

const QString kSeparator = QStringLiteral("->");

// Only upper-case digits count, as escapeField writes them; -1 marks anything else, so "%0d" stays
// as it stands.
int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

// Keeps a field on one line and free of the separator: "a->b" becomes "a-%3Eb", while a ">"
// without "-" before it stays. The percent sign is escaped too, so a name that really holds "%20"
// is written as "%2520" and comes back unchanged.
QString escapeField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("%0D");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("%0A");
        else if (c == QLatin1Char('>') && i > 0 && field[i - 1] == QLatin1Char('-'))
            out += QLatin1String("%3E");
        // Fields are trimmed when read: spaces at their ends are kept as escapes.
        else if (c == QLatin1Char(' ') && (i == 0 || i == field.size() - 1))
            out += QLatin1String("%20");
        else
            out += c;
    }
    return out;
}

// Undoes only the five codes escapeField writes; any other percent sequence, such as "%41" or a
// cut-off "%2", is copied as it is. Decoded text is not looked at again, so "%2520" ends as "%20"
// and not as a space.
QString unescapeField(const QString &field)
{
    if (!field.contains(QLatin1Char('%')))
        return field;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('%') && i + 2 < field.size()) {
            const int hi = hexValue(field[i + 1]);
            const int lo = hexValue(field[i + 2]);
            // For "%3E" this is 3 * 16 + 14 = 62, the code of ">". One bad digit gives -1, which
            // matches none of the codes.
            const int code = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            if (code == 0x25 || code == 0x0D || code == 0x0A || code == 0x3E || code == 0x20) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The rows go to a temporary file that takes the place of path only at a successful commit, so on
// false the old file is still there. Full writes address, name, size and type; ThreeField leaves
// out the size. error may be null.
bool write(const QString &path, const ListViewModel &model, Form form, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: a buffered tail would be flushed at commit, where a failed write goes unseen
    // and a cut-short file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool ok = true;
    const auto put = [&file, &ok](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        // A short write counts as a failure, and after the first one ok stays false and later
        // pieces are not written.
        ok = ok && file.write(bytes) == bytes.size();
    };
    QString text;
    if (form != Form::AddressOnly)
        text += QLatin1String(kHeader) + QStringLiteral("\r\n");
    for (int r = 0; r < model.count(); ++r) {
        const ListRow &row = model.row(r);
        // The address-only form has no header to say it is escaped: its addresses stand as
        // they are, for whatever reads them next.
        QStringList fields{form == Form::AddressOnly ? row.key : escapeField(row.key)};
        if (form == Form::Full)
            fields << escapeField(row.text) << escapeField(model.subItem(r, ListCommands::kSizeColumn))
                   << escapeField(model.subItem(r, ListCommands::kTypeColumn));
        else if (form == Form::ThreeField)
            fields << escapeField(row.text) << escapeField(model.subItem(r, ListCommands::kTypeColumn));
        text += fields.join(kSeparator) + QStringLiteral("\r\n");
        // Rows are gathered into pieces of about a million characters (1 << 20 = 1048576): the
        // file is unbuffered, so each put is a write of its own, and a long list need not be held
        // whole.
        if (text.size() > (1 << 20)) {
            put(text);
            text.clear();
        }
    }
    if (model.count() == 0 && form == Form::ThreeField)
        text += QStringLiteral("\r\n");
    put(text);
    if (!ok) {
        if (error)
            *error = file.errorString();
        // After cancelWriting, commit throws the temporary file away instead of replacing the
        // target.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Returns the fields of each line that holds a separator; others, such as blank lines, are
// skipped. The number of fields is not checked here, so callers must do it. An empty result may
// mean an empty list or an unreadable file, and only ok tells them apart.
std::vector<Fields> read(const QString &path, bool *ok)
{
    std::vector<Fields> out;
    bool readOk = false;
    const QString text = Text::readTextFile(path, &readOk);
    if (ok)
        *ok = readOk;
    if (!readOk)
        return out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The header in the first line decides for the whole file. Without it the fields are taken
    // literally, so an address holding "%20" keeps it.
    const bool escaped = !lines.isEmpty() && Text::Trim(QString(lines.first()).remove(QLatin1Char('\r'))) ==
                                                 QLatin1String(kHeader);
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.contains(kSeparator))
            continue;
        Fields fields = line.split(kSeparator);
        // Trimming has to come before unescaping: "%20a" becomes " a", and the other order would
        // lose the space that was escaped to keep it.
        for (QString &f : fields)
            f = escaped ? unescapeField(Text::Trim(f)) : Text::Trim(f);
        out.push_back(std::move(fields));
    }
    return out;
}

} // namespace ListTextFile

namespace {

// The dialog is made at first use and then shared by export and import, so each command sets what
// it needs before showing it.
CommonDialog *listDialog(MainForm &f)
{
    if (!f.CD1) {
        f.CD1 = new CommonDialog(&f);
        f.CD1->setParentWidget(&f);
    }
    return f.CD1;
}

} // namespace

void MainForm::menu导出网址列表l2_Click()
{
    const bool addressesOnly = MsgBox(QStringLiteral("仅导出网址吗？"), Vb::vbYesNo | Vb::vbQuestion) == Vb::vbYes;
    ListViewModel *model = ListView1->listModel();
    model->settle();
    if (model->count() == 0)
        return;
    CommonDialog *cd = listDialog(*this);
    cd->setFilter(QStringLiteral("*.TXT|*.TXT"));
    cd->setDefaultExt(QStringLiteral("txt"));
    // An empty name after ShowSave is taken as a cancel, so a name left from an earlier use must
    // be cleared first.
    cd->setFileName(QString());
    cd->ShowSave();
    const QString file = cd->FileName();
    if (file.isEmpty())
        return;
    ProgressBar1->setMax(model->count());
    ProgressBar1->setValue(model->count());
    QString why;
    const bool written = ListTextFile::write(
        file, *model, addressesOnly ? ListTextFile::Form::AddressOnly : ListTextFile::Form::Full, &why);
    ProgressBar1->setValue(0);
    // A failed write leaves the old file whole, and says so.
    if (!written) {
        MsgBox(QStringLiteral("导出列表出错：") + why, Vb::vbCritical);
        return;
    }
    MsgBox(QStringLiteral("网址列表已经导出到文件：") + file, Vb::vbInformation);
}

void MainForm::menu导入网址列表l2_Click()
{
    CommonDialog *cd = listDialog(*this);
    cd->setFilter(QStringLiteral("*.txt|*.txt|*.*|*.*"));
    cd->setFlags(3);
    // A cancelled dialog keeps the last name: only a chosen file is read.
    if (cd->ShowOpen() && !cd->FileName().isEmpty())
        导入LV2反(cd->FileName());
    updateFileCountPanel();
}

// Reads the field order of the Full form: address, name, size, type. Missing trailing fields are
// tolerated, and only an empty address drops a line.
void MainForm::导入LV2反(const QString &文件路径)
{
    if (!Module1::LocalFileExists(文件路径))
        return;
    ListViewModel *model = ListView1->listModel();
    for (const ListTextFile::Fields &f : ListTextFile::read(文件路径)) {
        const QString key = f.value(0);
        if (key.isEmpty())
            continue;
        // A disk path with no file behind it is still added; it merely gets the same icon as a
        // network address.
        const bool file = ListCommands::isDiskKey(key) && ListCommands::fileIsThere(key);
        const QString icon = file ? fileIconKey(key, Module1::GetFileExtension(key)) : QStringLiteral("网络通用文件");
        const int r = model->append(key, f.value(1), icon);
        // A negative index means there is no row whose cells could be filled.
        if (r < 0)
            continue;
        if (f.size() > 2)
            model->setSubItem(r, ListCommands::kSizeColumn, f.value(2));
        if (f.size() > 3)
            model->setSubItem(r, ListCommands::kTypeColumn, f.value(3));
    }
}

// Writes the form that 导入文件到播放列表 reads. Only success or failure is returned; the reason is not
// asked for.
bool MainForm::保存播放列表到文件(const QString &文件路径)
{
    return ListTextFile::write(文件路径, *ListView1->listModel(), ListTextFile::Form::ThreeField, nullptr);
}

// Stricter than 导入LV2反: a line needs exactly three fields, none empty, and a disk entry is added
// only while its file is there.
void MainForm::导入文件到播放列表(const QString &文件路径)
{
    if (!Module1::LocalFileExists(文件路径))
        return;
    const std::vector<ListTextFile::Fields> lines = ListTextFile::read(文件路径);
    ListViewModel *model = ListView1->listModel();
    // The maximum is at least 1, even when the file gave no lines.
    ProgressBar1->setMax(std::max<int>(1, int(lines.size())));
    int done = 0;
    for (const ListTextFile::Fields &f : lines) {
        // Counted before the checks, so skipped lines move the bar too and it reaches its maximum.
        ProgressBar1->setValue(++done);
        if (f.size() != 3 || f[0].isEmpty() || f[1].isEmpty() || f[2].isEmpty())
            continue;
        const QString &key = f[0];
        // Network entries are handled before the disk check, which would reject them, and their
        // size cell is not filled.
        if (key.contains(QLatin1String("://"), Qt::CaseInsensitive)) {
            const int r = model->append(key, f[1], QStringLiteral("网络通用文件"));
            if (r >= 0)
                model->setSubItem(r, ListCommands::kTypeColumn, f[2]);
            continue;
        }
        if (!ListCommands::isDiskKey(key) || !ListCommands::fileIsThere(key))
            continue;
        const int r = model->append(key, f[1], fileIconKey(key, Module1::GetFileExtension(key)));
        if (r < 0)
            continue;
        // The three-field form carries no size, so it is taken from the file as it is now.
        model->setSubItem(r, ListCommands::kSizeColumn, CFileInfo::FormatFileSize(QFileInfo(key).size()));
        model->setSubItem(r, ListCommands::kTypeColumn, f[2]);
    }
    ProgressBar1->setValue(0);
}
