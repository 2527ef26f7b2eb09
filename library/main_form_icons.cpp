// The file-type icons of the play list: one image of iml16 per type name, from the icon theme,
// or drawn here when the machine has no theme (a headless one), and the network picture.
#include "library/main_form_library_state.h"

#include "core/c_file_info.h"
#include "core/module1.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace {

// Turns a play-list path into the image key its row shows. fileIconKey tries the extension first;
// on a miss cachedTypeName supplies the type name, GetIcon adds that type's image to iml16 and
// iconKeyFor reads the key back. The caches these steps share live in the state that library()
// creates on first use. InitListIcons empties the images and the keys naming them together,
// because a key left behind would point at an image that is gone.
const QString kNetworkIconKey = QStringLiteral("网络通用文件");

enum class Glyph { Page, Audio, Video, Network };

// A 16 x 16 picture on white, as the list draws its icons.
QPixmap drawnIcon(Glyph glyph)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::Network:
        p.setPen(QPen(QColor(0, 90, 170), 1.2));
        p.setBrush(QColor(170, 210, 250));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        break;
    case Glyph::Audio:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 40));
        p.drawEllipse(QRectF(2, 10, 5, 4));
        p.drawEllipse(QRectF(9, 8.5, 5, 4));
        p.drawRect(QRectF(5.5, 3, 1.5, 9));
        p.drawRect(QRectF(12.5, 1.5, 1.5, 9));
        p.drawPolygon(QPolygonF({QPointF(5.5, 3), QPointF(14, 1.5), QPointF(14, 4), QPointF(5.5, 5.5)}));
        break;
    case Glyph::Video:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(80, 80, 90));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        // x takes 3, 6, 9 and 12, which gives four film holes along each edge.
        for (int x = 3; x < 14; x += 3) {
            p.drawRect(QRectF(x, 4.5, 1.5, 1.5));
            p.drawRect(QRectF(x, 10, 1.5, 1.5));
        }
        break;
    case Glyph::Page:
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(245, 245, 245));
        p.drawPolygon(QPolygonF({QPointF(3.5, 1.5), QPointF(10, 1.5), QPointF(12.5, 4), QPointF(12.5, 14.5),
                                 QPointF(3.5, 14.5)}));
        break;
    }
    return pm;
}

// Matches by name only, so the file's content is not read. The theme is asked for the exact type,
// then for its generic icon (audio-x-generic for audio/mpeg); a drawn glyph is the last resort.
QPixmap iconForFile(const QString &path)
{
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (!icon.isNull()) {
        const QPixmap themed = icon.pixmap(16, 16);
        // An icon the theme knows can still yield no pixmap, and then the drawn glyph is used.
        if (!themed.isNull())
            return themed;
    }
    const QString name = mime.name();
    if (name.startsWith(QLatin1String("audio/")))
        return drawnIcon(Glyph::Audio);
    // RealMedia is registered under application/, so the prefix test alone would give it the plain
    // page.
    if (name.startsWith(QLatin1String("video/")) || name == QLatin1String("application/vnd.rn-realmedia"))
        return drawnIcon(Glyph::Video);
    return drawnIcon(Glyph::Page);
}

} // namespace

QString cachedTypeName(MainForm::LibraryState &state, const QString &path)
{
    const QString ext = Module1::GetFileExtension(path);
    auto it = state.typeNames.constFind(ext);
    if (it != state.typeNames.constEnd())
        return *it;
    CFileInfo info;
    info.setFullPathName(path);
    const QString name = info.TypeName();
    // A file that vanished meanwhile says nothing about its type: ask again next time.
    if (info.FileExists())
        state.typeNames.insert(ext, name);
    return name;
}

MainForm::LibraryState &MainForm::library()
{
    if (!m_library)
        m_library = std::make_shared<LibraryState>();
    return *m_library;
}

void MainForm::InitListIcons()
{
    connectLibraryHandlers(*this);
    connectListCommandHandlers();
    ListView1->ListItems().Clear();
    // The list lets go of iml16 before its images are cleared, and gets it back once the network
    // picture is in.
    ListView1->setSmallIcons(nullptr);
    iml16->ListImages().Clear();
    // typeNames stays: it depends on extensions, not on the images being dropped.
    library().iconKeys.clear();
    library().iconOfExtension.clear();
    // Added directly, since GetIcon refuses a name that is not an existing local file.
    iml16->ListImages().Add(kNetworkIconKey, drawnIcon(Glyph::Network));
    library().iconKeys.insert(kNetworkIconKey.toLower(), kNetworkIconKey);
    ListView1->setSmallIcons(iml16);
}

// Type names differing only in case share one image, keyed by the first spelling. If Add fails
// nothing is recorded, so a later call tries again.
void MainForm::GetIcon(const QString &filename, const QString &FileTypeName)
{
    LibraryState &state = library();
    const QString folded = FileTypeName.toLower();
    if (state.iconKeys.contains(folded) || !Module1::LocalFileExists(filename))
        return;
    if (iml16->ListImages().Add(FileTypeName, iconForFile(filename)) > 0)
        state.iconKeys.insert(folded, FileTypeName);
}

// Being const, this cannot call library(), which may create the state; before that, as for an
// unknown type, the key is empty.
QString MainForm::iconKeyFor(const QString &typeName) const
{
    if (!m_library)
        return QString();
    return m_library->iconKeys.value(typeName.toLower());
}

// After a.mp3 has stored its key, b.mp3 with the same ext returns here without a disk check. The
// ext passed must therefore belong to path.
QString MainForm::fileIconKey(const QString &path, const QString &ext)
{
    LibraryState &state = library();
    auto it = state.iconOfExtension.constFind(ext);
    if (it != state.iconOfExtension.constEnd())
        return *it;
    const QString typeName = cachedTypeName(state, path);
    GetIcon(path, typeName);
    const QString key = iconKeyFor(typeName);
    // Only a found image is remembered: a type whose file vanished gets its icon later.
    if (!key.isEmpty())
        state.iconOfExtension.insert(ext, key);
    return key;
}
