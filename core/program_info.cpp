/*
 * Builds the version text from App's numbers at each call.
 */
#include "core/program_info.h"

#include "platform/runtime/app.h"

QString programVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(App::Major()).arg(App::Minor()).arg(App::Revision());
}
