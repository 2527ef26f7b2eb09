#pragma once

// Describes one file: names, type name and icon, sizes, times and attributes.
//
//   CFileInfo fi;
//   fi.setFullPathName(path);          // reads everything; a relative path is made absolute
//   if (fi.FileExists()) row << fi.FormatFileSize(fi.FileSize()) << fi.TypeName();
//
// Sizes are 64-bit: FileSize() is the whole size (FileSizeHigh() its upper 32 bits, kept for
// callers that combine the two). A refresh that finds nothing clears every field that
// describes a file, so a reused object never hands on the previous file's values.
//
// Linux keeps no short (8.3) names: ShortName() is the name in capitals (what the original
// platform gives on volumes without short names), ShortPathName() the full path and
// ShortPath() its folder. Attributes map to the original bits: read-only (no write permission),
// hidden (a name beginning with "."), directory and normal; system, archive, temporary and
// compressed are not kept. Setting them changes only the read-only bit. The creation time is
// the file's birth time where the file system keeps one; it cannot be set.
// Type names come from the MIME database by extension, else "<EXT> File".

#include <QDateTime>
#include <QIcon>
#include <QString>

class CFileInfo {
public:
    static constexpr qint32 kAttrReadOnly = 0x1;
    static constexpr qint32 kAttrHidden = 0x2;
    static constexpr qint32 kAttrSystem = 0x4;
    static constexpr qint32 kAttrDirectory = 0x10;
    static constexpr qint32 kAttrArchive = 0x20;
    static constexpr qint32 kAttrNormal = 0x80;
    static constexpr qint32 kAttrTemporary = 0x100;
    static constexpr qint32 kAttrCompressed = 0x800;

    void setFullPathName(const QString &path);
    const QString &FullPathName() const { return m_fullPathName; }
    const QString &filename() const { return m_filename; }
    const QString &FilePath() const { return m_filePath; }
    const QString &FileExtension() const { return m_fileExtension; }
    const QString &ShortPathName() const { return m_shortPathName; }
    const QString &ShortName() const { return m_shortName; }
    const QString &ShortPath() const { return m_shortPath; }
    const QString &DisplayName() const { return m_displayName; }
    const QString &TypeName() const { return m_typeName; }
    bool FileExists() const { return m_fileExists; }
    bool PathExists() const { return m_pathExists; }
    qint64 FileSize() const { return m_fileSize; }
    qint32 FileSizeHigh() const { return qint32(m_fileSize >> 32); }
    qint64 CompressedFileSize() const { return m_compressedSize; }
    qint32 CompressedFileSizeHigh() const { return qint32(m_compressedSize >> 32); }

    const QDateTime &CreationTime() const { return m_creationTime; }
    void setCreationTime(const QDateTime &d);
    const QDateTime &LastAccessTime() const { return m_lastAccessTime; }
    void setLastAccessTime(const QDateTime &d);
    const QDateTime &ModifyTime() const { return m_modifyTime; }
    void setModifyTime(const QDateTime &d);

    qint32 Attributes() const { return m_attributes; }
    void setAttributes(qint32 a);
    bool attrReadOnly() const { return m_attributes & kAttrReadOnly; }
    void setAttrReadOnly(bool on) { setAttributeBit(kAttrReadOnly, on); }
    bool attrHidden() const { return m_attributes & kAttrHidden; }
    void setAttrHidden(bool on) { setAttributeBit(kAttrHidden, on); }
    bool attrSystem() const { return m_attributes & kAttrSystem; }
    void setAttrSystem(bool on) { setAttributeBit(kAttrSystem, on); }
    bool attrArchive() const { return m_attributes & kAttrArchive; }
    void setAttrArchive(bool on) { setAttributeBit(kAttrArchive, on); }
    bool attrTemporary() const { return m_attributes & kAttrTemporary; }
    void setAttrTemporary(bool) {}
    bool attrCompressed() const { return m_attributes & kAttrCompressed; }
    void setAttrCompressed(bool) {}

    const QIcon &hIcon() const { return m_icon; }

    void Refresh();
    // "YYYY-MM-DD HH:MM:SS".
    static QString FormatFileDate(const QDateTime &d);
    // Kilobytes with three decimals and the locale's group separator: 1536 -> "1.500".
    static QString FormatFileSize(qint64 bytes);

private:
    void clearFileFields();
    void setAttributeBit(qint32 bit, bool on);
    bool setFileTime(int which, const QDateTime &d);

    QString m_fullPathName;
    QString m_filename;
    QString m_filePath;
    QString m_fileExtension;
    QString m_displayName;
    QString m_typeName;
    QIcon m_icon;
    QString m_shortPathName;
    QString m_shortName;
    QString m_shortPath;
    bool m_fileExists = false;
    bool m_pathExists = false;
    qint64 m_fileSize = 0;
    qint64 m_compressedSize = 0;
    qint32 m_attributes = 0;
    QDateTime m_creationTime;
    QDateTime m_lastAccessTime;
    QDateTime m_modifyTime;
};
