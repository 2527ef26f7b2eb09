/*
 * Draws the title-bar skins in code and switches the main window between them. The dialog paints
 * its twelve pictures once, in its constructor. Picking a colour stores the index through
 * UserSettings first; the apply step then reads that setting back and hands three pictures to the
 * main window's image controls. attachTitlePictures has to run before that, since applying does
 * nothing while the window has no left picture. From then on a resize filter on the client area
 * keeps the three pictures in place.
 */
#include "shell/skin.h"

#include "platform/controls/image_control.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "shell/main_form.h"
#include "shell/settings_facade.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Twips are converted where they are used. The header's pixel sizes follow at 15 twips to the
// pixel: 375 gives 25, 60 gives 4 and 525 gives 35.
constexpr int kWidthTwips = 3675;
constexpr int kHeightTwips = 2730;
constexpr int kCapTwips = 375;
constexpr int kTileTwips = 60;
constexpr int kBarTwips = 525;

// The two ends of the vertical gradient. The row index in kSkins is the number kept in the
// settings, so reordering the rows would change what a stored choice shows.
struct SkinColours {
    QColor top, bottom;
};

// 蓝色海洋, 橙色希望, 黄色梦想, 灰色畅想.
const SkinColours kSkins[4] = {
    {QColor(0x5a, 0x9b, 0xe6), QColor(0x12, 0x4a, 0x9c)},
    {QColor(0xff, 0xb0, 0x5a), QColor(0xd0, 0x5a, 0x08)},
    {QColor(0xff, 0xe8, 0x6a), QColor(0xc8, 0x9a, 0x0a)},
    {QColor(0xc8, 0xc8, 0xc8), QColor(0x60, 0x60, 0x60)},
};

// Keeps the three title pictures across the top of the window's client area.
class TitlePlacer : public QObject {
public:
    // The form is the QObject parent, so the filter is destroyed with it and needs no other owner.
    TitlePlacer(MainForm *form, QWidget *band) : QObject(form), m_form(form), m_band(band) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends the resize event after the geometry has changed, so place() already reads the
        // new width. The event is then passed on unconsumed.
        if (event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }
    // With a width of 200 and 25-pixel caps the middle spans 25 to 175 and the right cap starts at
    // 175. At a width of 40 the middle shrinks to 0 and the right cap stays at 25, running past
    // the edge instead of covering the left one.
    void place()
    {
        const int w = m_band->width();
        const int cap = twipsToPixels(kCapTwips), bar = twipsToPixels(kBarTwips);
        m_form->imgTitleLeft->setGeometry(0, 0, cap, bar);
        m_form->imgTitleMain->setGeometry(cap, 0, std::max(0, w - 2 * cap), bar);
        m_form->imgTitleRight->setGeometry(std::max(cap, w - cap), 0, cap, bar);
    }

private:
    MainForm *m_form;
    QWidget *m_band;
};

} // namespace

// skin indexes kSkins unchecked, so callers must pass 0..3.
QPixmap SkinPic::picture(int skin, int part)
{
    const int w = twipsToPixels(part == 1 ? kTileTwips : kCapTwips);
    const int h = twipsToPixels(kBarTwips);
    QPixmap pixmap(w, h);
    // A new QPixmap has undefined contents; the fill keeps the area outside the rounded corner
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, kSkins[skin].top);
    g.setColorAt(1, kSkins[skin].bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    if (part == 1) {
        p.drawRect(0, 0, w, h);
    } else {
        // Rounded outer corners at the top, square where the cap meets the tile.
        // The shapes overlap: they are united, since an odd-even fill would cut the overlaps out.
        const int r = w / 3;
        // inner squares the side facing the tile and lower squares the bottom, which leaves one
        // rounded corner: top left for part 0, top right for part 2.
        QPainterPath rounded, inner, lower;
        rounded.addRoundedRect(QRectF(0, 0, w, h), r, r);
        inner.addRect(part == 0 ? QRectF(w / 2.0, 0, w / 2.0, h) : QRectF(0, 0, w / 2.0, h));
        lower.addRect(QRectF(0, h / 2.0, w, h / 2.0));
        p.drawPath(rounded.united(inner).united(lower));
    }
    return pixmap;
}

SkinPic::SkinPic(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SkinPic"));
    // Closing deletes the dialog, so showModal must not touch its pointer once exec() has
    // returned.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("更改标题栏皮肤"));
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    auto *layout = new QVBoxLayout(this);
    const char *captions[4] = {"蓝色海洋", "橙色希望", "黄色梦想", "灰色畅想"};
    for (int i = 0; i < 4; ++i) {
        Option1[size_t(i)] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        layout->addWidget(Option1[size_t(i)]);
        // clicked comes from the user's action and not from setChecked, so ticking an option in
        // code does not write the setting.
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    Option1[0]->setChecked(true);
    Command1 = new QPushButton(QStringLiteral("关闭"), this);
    layout->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // Skin 2, part 1 lands in slot 2 * 3 + 1 + 1 = 8.
    for (int skin = 0; skin < 4; ++skin)
        for (int part = 0; part < 3; ++part)
            Image[size_t(skin * 3 + part + 1)] = picture(skin, part);
    Forms::Load(this);
}

void SkinPic::showModal(QWidget *parent)
{
    auto *form = new SkinPic(parent);
    // The stored choice is ticked before the dialog appears.
    form->Form_Load();
    form->exec();
}

void SkinPic::attachTitlePictures(MainForm *form)
{
    form->imgTitleLeft = new ImageControl(form->Client);
    form->imgTitleMain = new ImageControl(form->Client);
    form->imgTitleRight = new ImageControl(form->Client);
    form->imgTitleMain->setStretch(true);
    form->imgTitleLeft->setPicture(picture(0, 0));
    form->imgTitleMain->setPicture(picture(0, 1));
    form->imgTitleRight->setPicture(picture(0, 2));
    auto *placer = new TitlePlacer(form, form->Client);
    form->Client->installEventFilter(placer);
    // The filter reacts to later resizes only, so the first placement is made by hand.
    placer->place();
    // The window's own frame is the caption: the pictures keep their places beneath the
    // tab control and the rest of the client area, as the window was designed.
    for (ImageControl *img : {form->imgTitleRight, form->imgTitleMain, form->imgTitleLeft})
        img->lower();
}

void SkinPic::换标题皮肤()
{
    const Converted<int> skin = UserSettings::SkinTitle();
    MainForm *form = MainForm::instance();
    // Anything unusable, be it a failed conversion, an unknown skin or a window without pictures,
    // leaves the present pictures as they are.
    if (!skin.ok() || *skin.value < 0 || *skin.value > 3 || !form || !form->imgTitleLeft)
        return;
    const size_t first = size_t(*skin.value * 3 + 1);
    form->imgTitleLeft->setPicture(Image[first]);
    form->imgTitleMain->setPicture(Image[first + 1]);
    form->imgTitleRight->setPicture(Image[first + 2]);
}

void SkinPic::Form_Load()
{
    const Converted<int> skin = UserSettings::SkinTitle();
    // A stored value outside 0..3 ticks no option.
    for (QRadioButton *o : Option1)
        o->setAutoExclusive(false);
    for (int i = 0; i < 4; ++i)
        Option1[size_t(i)]->setChecked(skin.ok() && *skin.value == i);
    for (QRadioButton *o : Option1)
        o->setAutoExclusive(true);
}

void SkinPic::Option1_Click(int index)
{
    // The setting must be written before the pictures change, because the next call takes the skin
    // from there and not from index.
    UserSettings::SetSkinTitle(index);
    换标题皮肤();
}

void SkinPic::Command1_Click()
{
    close();
}
