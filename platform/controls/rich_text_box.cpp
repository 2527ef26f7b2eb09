/*
 * Edits plain text and loads and saves it through Text, with text set or inserted by the program
 * brought to LF line ends first.
 */
#include "platform/controls/rich_text_box.h"

#include "platform/runtime/text.h"

namespace {

// CR LF must be replaced first; taking lone CRs first would turn each CR LF into two line feeds.
QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent) : QPlainTextEdit(parent) {}

void RichTextBox::setText(const QString &text)
{
    setPlainText(withLineFeeds(text));
}

bool RichTextBox::LoadFile(const QString &path)
{
    bool ok = false;
    const QString text = Text::readTextFile(path, &ok);
    setText(ok ? text : QString());
    return ok;
}

bool RichTextBox::SaveFile(const QString &path) const
{
    return Text::writeTextFile(path, toPlainText());
}

void RichTextBox::setSelText(const QString &text)
{
    QTextCursor c = textCursor();
    c.insertText(withLineFeeds(text));
    setTextCursor(c);
}
