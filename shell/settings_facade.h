#pragma once

// Every per-user setting the program keeps, with its section, key and default, and typed
// getters and setters over the settings store (platform/settings). Values are stored as
// texts under the application "Orvenda"; numbers and Booleans are read with the run time's
// conversions (shell/vb_convert.h), so a stored text that does not convert comes back as a
// Converted without a value and with the error the caller reports. Nothing is cached and
// nothing is ever deleted from the store.
//
//   section      key                               value, default
//   "MainForm"   "menu隐藏不含图像的播放窗口"        "True"/"False", default "true"
//   "MainForm"   "menu播放方式"                    "1".."4", default 1
//   a window     "分辨率"                          "2" maximised, "1" minimised, else "W*H"; "000"
//   a window     "上" "左" "宽" "高"               twips; screen height/4, width/4, width/2, height/2
//   "设置"       "最后一次打开的目录"               folder; the program folder
//   "设置"       "搜索文件路径"                     folder; the program folder
//   "文件浏览"   "路径"                            folder; the program folder
//   "FliesLink"  "备份文件关联_" + ".ext"           previous association; ""
//   "说明"       "显示"                            "0"/"1"; "0"
//   "皮肤"       "标题"                            "0".."3"; "0"
//   "网址"       "产品页面" "主页" "定制软件页面"    the maker's pages; placeholders under example.com
//   "网址"       "建议邮箱" "网管邮箱"              the maker's mail addresses; placeholders
// The window sections are "MainForm", "Form_Real", "Form_WMP", "Form_QT", "Form_DVD", "Form_Flash".

#include "shell/vb_convert.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace UserSettings {

// Sections and keys, spelled as stored.
inline const QString kMainForm = QStringLiteral("MainForm");
inline const QString kHideWithoutPictureKey = QStringLiteral("menu隐藏不含图像的播放窗口");
inline const QString kPlayModeKey = QStringLiteral("menu播放方式");
inline const QString kResolutionKey = QStringLiteral("分辨率");
inline const QString kTopKey = QStringLiteral("上");
inline const QString kLeftKey = QStringLiteral("左");
inline const QString kWidthKey = QStringLiteral("宽");
inline const QString kHeightKey = QStringLiteral("高");
inline const QString kSettingsSection = QStringLiteral("设置");
inline const QString kLastOpenedFolderKey = QStringLiteral("最后一次打开的目录");
inline const QString kSearchFolderKey = QStringLiteral("搜索文件路径");
inline const QString kFileBrowserSection = QStringLiteral("文件浏览");
inline const QString kFileBrowserPathKey = QStringLiteral("路径");
inline const QString kAssociationSection = QStringLiteral("FliesLink");
inline const QString kAssociationBackupPrefix = QStringLiteral("备份文件关联_");
inline const QString kInstructionsSection = QStringLiteral("说明");
inline const QString kInstructionsKey = QStringLiteral("显示");
inline const QString kSkinSection = QStringLiteral("皮肤");
inline const QString kSkinTitleKey = QStringLiteral("标题");
inline const QString kWebSection = QStringLiteral("网址");
inline const QString kProductPageKey = QStringLiteral("产品页面");
inline const QString kHomePageKey = QStringLiteral("主页");
inline const QString kCustomPageKey = QStringLiteral("定制软件页面");
inline const QString kFeedbackMailKey = QStringLiteral("建议邮箱");
inline const QString kWebmasterMailKey = QStringLiteral("网管邮箱");
inline const QString kServiceMailKey = QStringLiteral("客服邮箱");

// Defaults that are not the program folder or screen-dependent.
inline const QString kHideWithoutPictureDefault = QStringLiteral("true");
inline const QString kPlayModeDefault = QStringLiteral("1");
inline const QString kResolutionDefault = QStringLiteral("000");
inline const QString kInstructionsDefault = QStringLiteral("0");
inline const QString kSkinTitleDefault = QStringLiteral("0");
inline const QString kProductPageDefault = QStringLiteral("https://www.example.com/orvenda/");
inline const QString kHomePageDefault = QStringLiteral("https://www.example.com/");
inline const QString kCustomPageDefault = QStringLiteral("https://www.example.com/custom/");
inline const QString kFeedbackMailDefault = QStringLiteral("feedback@example.com");
inline const QString kWebmasterMailDefault = QStringLiteral("webmaster@example.com");
inline const QString kServiceMailDefault = QStringLiteral("service@example.com");

// The windows whose placement is kept.
QStringList placementWindows();

// Plain texts, with the reader's default when absent.
QString text(const QString &section, const QString &key, const QString &defaultValue);
void setText(const QString &section, const QString &key, const QString &value);
// Typed reads of any entry: the stored text (or the default text) converted.
Converted<bool> boolean(const QString &section, const QString &key, const QString &defaultValue);
Converted<int> integer(const QString &section, const QString &key, const QString &defaultValue);
Converted<qint32> longInteger(const QString &section, const QString &key, const QString &defaultValue);

// "MainForm": whether player windows without a picture are hidden.
Converted<bool> HideWindowsWithoutPicture();
void SetHideWindowsWithoutPicture(bool hide);
// "MainForm": the play mode 1..4; a number outside fails with "下标越界" (no such menu item).
Converted<int> PlayMode();
void SetPlayMode(int mode);

// Window placement ("分辨率" and the bounds in twips). The bound defaults depend on the
// screen: screenTwips is the screen size in twips.
enum class Bound { Top, Left, Width, Height };
QString PlacementResolution(const QString &window);
void SetPlacementResolution(const QString &window, const QString &value);
Converted<qint32> PlacementBound(const QString &window, Bound bound, const QSize &screenTwips);
void SetPlacementBound(const QString &window, Bound bound, qint32 twips);
QString boundKey(Bound bound);

// Folders; each defaults to the program folder.
QString LastOpenedFolder();
void SetLastOpenedFolder(const QString &folder);
QString SearchFolder();
void SetSearchFolder(const QString &folder);
QString FileBrowserPath();
void SetFileBrowserPath(const QString &folder);

// The association an extension had before the program took it; dottedExtension is ".mp3".
QString AssociationBackup(const QString &dottedExtension);
void SetAssociationBackup(const QString &dottedExtension, const QString &previous);

// The instructions window's "do not show again" check box (0 or 1).
Converted<int> InstructionsCheck();
void SetInstructionsCheck(int value);

// The chosen title-bar skin (0..3).
Converted<int> SkinTitle();
void SetSkinTitle(int value);

// The maker's pages and mail addresses.
QString ProductPage();
QString HomePage();
QString CustomSoftwarePage();
QString FeedbackMail();
QString WebmasterMail();
// The third address, the blind copy of the about window's suggestion mail.
QString ServiceMail();

} // namespace UserSettings
