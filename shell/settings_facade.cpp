/*
 * Maps each user setting to a section, a key and a default in the settings store. Every getter
 * ends in text(), the typed ones by way of boolean(), integer() or longInteger(), which convert
 * the text anew at each call; every setter turns its value into text and ends in setText().
 * Setters check no range, and among the getters only PlayMode() does.
 */
#include "shell/settings_facade.h"

#include "platform/runtime/app.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"

namespace UserSettings {

// Each name is also the section that the placement functions take as their window argument. Those
// functions do not check a name against this list.
QStringList placementWindows()
{
    return {QStringLiteral("MainForm"), QStringLiteral("Form_Real"), QStringLiteral("Form_WMP"),
            QStringLiteral("Form_QT"), QStringLiteral("Form_DVD"), QStringLiteral("Form_Flash")};
}

QString text(const QString &section, const QString &key, const QString &defaultValue)
{
    return Settings::GetSetting(section, key, defaultValue);
}

void setText(const QString &section, const QString &key, const QString &value)
{
    Settings::SaveSetting(section, key, value);
}

// The default is a text too and goes through the same conversion as a stored entry, so it must be
// one that CBool can read.
Converted<bool> boolean(const QString &section, const QString &key, const QString &defaultValue)
{
    return VbConvert::CBool(text(section, key, defaultValue));
}

Converted<int> integer(const QString &section, const QString &key, const QString &defaultValue)
{
    return VbConvert::CInt(text(section, key, defaultValue));
}

Converted<qint32> longInteger(const QString &section, const QString &key, const QString &defaultValue)
{
    return VbConvert::CLng(text(section, key, defaultValue));
}

Converted<bool> HideWindowsWithoutPicture()
{
    return boolean(kMainForm, kHideWithoutPictureKey, kHideWithoutPictureDefault);
}

void SetHideWindowsWithoutPicture(bool hide)
{
    setText(kMainForm, kHideWithoutPictureKey, VbConvert::CStr(hide));
}

Converted<int> PlayMode()
{
    Converted<int> mode = integer(kMainForm, kPlayModeKey, kPlayModeDefault);
    // A text that does not convert keeps its own error. A number that converts but lies outside 1
    // to 4, such as 0 or 5, becomes a subscript error, because MainForm::Form_Load() uses the
    // value as a menu index without testing it again.
    if (mode && (*mode.value < 1 || *mode.value > 4))
        return Converted<int>::failure(VbConvert::kSubscriptOutOfRange, VbConvert::errorDescription(VbConvert::kSubscriptOutOfRange));
    return mode;
}

// Stores any number as it is; one outside 1 to 4 shows up only as a failure of the next
// PlayMode().
void SetPlayMode(int mode)
{
    setText(kMainForm, kPlayModeKey, QString::number(mode));
}

QString boundKey(Bound bound)
{
    switch (bound) {
    case Bound::Top: return kTopKey;
    case Bound::Left: return kLeftKey;
    case Bound::Width: return kWidthKey;
    case Bound::Height: return kHeightKey;
    }
    // Reached only by a value that is none of the four enumerators.
    return QString();
}

QString PlacementResolution(const QString &window)
{
    return text(window, kResolutionKey, kResolutionDefault);
}

void SetPlacementResolution(const QString &window, const QString &value)
{
    setText(window, kResolutionKey, value);
}

// The defaults give a window half the screen in each direction and centred. For a screen of 28800
// by 16200 twips they are top 4050, left 7200, width 14400 and height 8100.
Converted<qint32> PlacementBound(const QString &window, Bound bound, const QSize &screenTwips)
{
    double fallback = 0;
    switch (bound) {
    case Bound::Top: fallback = screenTwips.height() / 4.0; break;
    case Bound::Left: fallback = screenTwips.width() / 4.0; break;
    case Bound::Width: fallback = screenTwips.width() / 2.0; break;
    case Bound::Height: fallback = screenTwips.height() / 2.0; break;
    }
    // Dividing by 4.0 keeps the fraction for the rounding: a height of 16206 gives 4051.5, which
    // rounds to the even 4052. The result is passed as text because it stands in for a stored
    // entry.
    return longInteger(window, boundKey(bound), QString::number(roundHalfEven(fallback)));
}

void SetPlacementBound(const QString &window, Bound bound, qint32 twips)
{
    setText(window, boundKey(bound), QString::number(twips));
}

// The three folders have separate keys, so storing one leaves the others alone. The program folder
// is asked for at each call, not fixed at start-up.
QString LastOpenedFolder() { return text(kSettingsSection, kLastOpenedFolderKey, App::Path()); }
void SetLastOpenedFolder(const QString &folder) { setText(kSettingsSection, kLastOpenedFolderKey, folder); }
QString SearchFolder() { return text(kSettingsSection, kSearchFolderKey, App::Path()); }
void SetSearchFolder(const QString &folder) { setText(kSettingsSection, kSearchFolderKey, folder); }
QString FileBrowserPath() { return text(kFileBrowserSection, kFileBrowserPathKey, App::Path()); }
void SetFileBrowserPath(const QString &folder) { setText(kFileBrowserSection, kFileBrowserPathKey, folder); }

QString AssociationBackup(const QString &dottedExtension)
{
    // The extension keeps its dot in the key: ".mp3" gives "备份文件关联_.mp3". Getter and setter must
    // build the key alike, or a backup would not be found again.
    return text(kAssociationSection, kAssociationBackupPrefix + dottedExtension, QString());
}

void SetAssociationBackup(const QString &dottedExtension, const QString &previous)
{
    setText(kAssociationSection, kAssociationBackupPrefix + dottedExtension, previous);
}

Converted<int> InstructionsCheck() { return integer(kInstructionsSection, kInstructionsKey, kInstructionsDefault); }
void SetInstructionsCheck(int value) { setText(kInstructionsSection, kInstructionsKey, QString::number(value)); }
// Unlike PlayMode(), this passes on any integer that converts, without a range test.
Converted<int> SkinTitle() { return integer(kSkinSection, kSkinTitleKey, kSkinTitleDefault); }
void SetSkinTitle(int value) { setText(kSkinSection, kSkinTitleKey, QString::number(value)); }

// The pages and mail addresses have getters only; an entry in the store takes the place of the
// built-in default.
QString ProductPage() { return text(kWebSection, kProductPageKey, kProductPageDefault); }
QString HomePage() { return text(kWebSection, kHomePageKey, kHomePageDefault); }
QString CustomSoftwarePage() { return text(kWebSection, kCustomPageKey, kCustomPageDefault); }
QString FeedbackMail() { return text(kWebSection, kFeedbackMailKey, kFeedbackMailDefault); }
QString WebmasterMail() { return text(kWebSection, kWebmasterMailKey, kWebmasterMailDefault); }
QString ServiceMail() { return text(kWebSection, kServiceMailKey, kServiceMailDefault); }

} // namespace UserSettings
