#pragma once

// RichTextBox stands in for the rich text box where windows only load and save plain text.
//   box->LoadFile(path) -> false when unreadable (text then empty); Text() has lines joined by
//   LF whatever the file used (CR LF, LF, CR). box->SaveFile(path) writes UTF-8 atomically.
//   box->setText(s); box->setSelText(s) inserts at the caret and moves the caret behind it.
// Files are read as UTF-8, else GB18030 (Text::readTextFile).
#include <QPlainTextEdit>

class RichTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);
    bool LoadFile(const QString &path);
    bool SaveFile(const QString &path) const;
    QString Text() const { return toPlainText(); }
    void setText(const QString &text);
    void setSelText(const QString &text);
};
